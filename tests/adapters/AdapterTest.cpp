/*
 * Checks how an adapter is built from its port record, how it judges replies and how it tracks the
 * targets on its buses, all against a simulated machine. The library over that machine supplies
 * the context an adapter needs, while a scripted adapter answers commands per bus and target and
 * keeps what was sent. Control runs from a bus map's query or scan through one INQUIRY probe per
 * target into the adapter's shared data area, with the port's cached inquiry data as fallback. The
 * machine's clock decides when a bus is scanned again, so tests move it by hand. Machine, library
 * and adapter are built anew within a test, so masks, logs and scan times do not carry over.
 */
#include "adapters/Adapter.h"
#include "scsi/Layout.h"

#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"
#include "support/ScriptedAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::ExpectRequestsOf;
using testing::Hex;
using testing::InquiryData;
using testing::LibraryOver;
using testing::MachineFor;
using testing::ScriptedAdapter;

// Port 0 has an initiator id, two buses and a CD-ROM at target 4, which the port cache test
// depends on. Ports 1 and 2 give no initiator id and differ in bus count, one against ten, to
// reach both limits of the bus maps.
constexpr char kPorts[] = R"({"clock": {"wallSeconds": 1000},
    "ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [
                  {"devices": [{"target": 4, "type": "cdrom", "vendor": "TOSHIBA", "product": "XM-6401TA"}]}, {}]},
              {"driver": "atapi", "buses": [{}]},
              {"driver": "atapi", "buses": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}]}]})";

// The order of the members matters: they are initialized as declared, and the library is built
// over the machine.
struct AdapterSetup {
    std::shared_ptr<sim::Machine> machine = MachineFor(kPorts);
    std::unique_ptr<Library> library = LibraryOver(machine);
};

// The transfer size asked for is rounded up to a multiple of 512: 100 becomes 512, and 0xC001
// becomes 0xC200.
TEST(Adapter, ConstructionFromThePortRecord)
{
    AdapterSetup s;
    struct Row {
        uint32_t port;
        uint32_t initiatorId;
        uint32_t busCount;
        uint32_t adapterClass;
    } rows[] = {
        {0, 7, 2, 4},
        {1, 255, 0, 5}, // no initiator id and one bus: no bus map at all
        {2, 255, 8, 5}, // ten buses listed, eight maps at most
    };
    for (const Row& row : rows) {
        Adapter adapter(s.library->Context(), row.port, 100);
        EXPECT_EQ(adapter.InitiatorIdValue(), row.initiatorId) << row.port;
        EXPECT_EQ(adapter.BusCount(), row.busCount) << row.port;
        EXPECT_EQ(adapter.AdapterClassValue(), row.adapterClass) << row.port;
        EXPECT_EQ(adapter.TransferSize(), 512u) << row.port;
        EXPECT_EQ(adapter.BufferCapacity(), 0x8000u);
        // An index equal to the count is the first one out of range and must give null; on port 1
        // that is already index 0.
        EXPECT_EQ(adapter.BusMap(row.busCount), nullptr);
    }
    Adapter rounded(s.library->Context(), 0, 0xC001);
    EXPECT_EQ(rounded.TransferSize(), 0xC200u);
}

TEST(Adapter, BusMapsStopAtTheFirstAllocationFailure)
{
    AdapterSetup s;
    // Three allocations succeed and the fourth is refused, so of the eight maps port 2 would get,
    // 0 to 2 remain. The count must shrink with them, or callers would walk into null maps.
    s.library->Memory().RefuseAfter(3);
    Adapter adapter(s.library->Context(), 2, 0xC000);
    EXPECT_EQ(adapter.BusCount(), 3u);
    EXPECT_NE(adapter.BusMap(2), nullptr);
    EXPECT_EQ(adapter.BusMap(3), nullptr);
}

TEST(Adapter, BaseRefusesDeviceWork)
{
    AdapterSetup s;
    Adapter adapter(s.library->Context(), 0, 0xC000);
    const uint8_t tur[6] = {};
    EXPECT_EQ(adapter.Open(), status::kBadDevice);
    EXPECT_EQ(adapter.Close(), status::kBadDevice);
    EXPECT_EQ(adapter.CommandIn(0, 0, tur, 6), status::kBadDevice);
    EXPECT_EQ(adapter.CommandOut(0, 0, tur, 6), status::kBadDevice);
    EXPECT_EQ(adapter.GetHazard(), 0u);
    // The 9 shows that the call really writes its result, since success alone would leave it in
    // place.
    uint32_t state = 9;
    EXPECT_EQ(adapter.QuerySmart(0, 0, &state), status::kOk);
    EXPECT_EQ(state, 0u);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(adapter.GetControllerData(&data, &length)); // no buffer yet
    // Asking for the buffer brings it into being, which is why the same GetControllerData call
    // succeeds afterwards.
    ASSERT_NE(adapter.GetBuffer(1), nullptr);
    EXPECT_TRUE(adapter.GetControllerData(&data, &length));
}

// After a data-out command: the count of bytes moved, read from the reply
// (a SCSI_PASS_THROUGH's 32-bit DataTransferLength at byte 12; a 16-bit count
// at byte 62, as a Mylex device request carries it), against the data phase.
TEST(Adapter, DataOutResultComparesTheCountTheReplyReports)
{
    // The count is believed only if it lies wholly within the returned bytes: at offset 12 with 4
    // bytes it needs 16, so with 15 the 64h (100 of 512) is ignored and the command passes. A
    // count below the data phase turns success into kIoDevice, a larger one does not, and a result
    // that already failed is kept.
    const struct Row {
        const char* what;
        Status result;
        uint32_t asked;
        const char* count; // the count's bytes as they lie in the reply
        uint32_t offset;
        uint32_t returned;
        Status expected;
    } rows[] = {
        {"all 512 moved", status::kOk, 512, "00 02 00 00", 12, 44, status::kOk},
        {"511 of 512", status::kOk, 512, "FF 01 00 00", 12, 44, status::kIoDevice},
        {"none of 512", status::kOk, 512, "00 00 00 00", 12, 44, status::kIoDevice},
        {"more than asked", status::kOk, 512, "00 04 00 00", 12, 44, status::kOk},
        {"no data phase", status::kOk, 0, "00 00 00 00", 12, 44, status::kOk},
        {"the reply ends inside the count", status::kOk, 512, "64 00 00 00", 12, 15, status::kOk},
        {"the reply ends right behind it", status::kOk, 512, "64 00 00 00", 12, 16, status::kIoDevice},
        {"CHECK CONDITION stays", scsi::kCheckCondition, 512, "00 00 00 00", 12, 44, scsi::kCheckCondition},
        {"a host error stays", status::kSemTimeout, 512, "00 00 00 00", 12, 44, status::kSemTimeout},
        {"16 bits: 4095 of 4096", status::kOk, 4096, "FF 0F", 62, 148, status::kIoDevice},
        {"16 bits: all 4096", status::kOk, 4096, "00 10", 62, 148, status::kOk},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The EEh filler exposes a read of the wrong width: FF 0F taken as 32 bits would be
        // EEEE0FFFh, more than 4096, and the short transfer would wrongly pass.
        std::vector<uint8_t> reply(148, 0xEE);
        const std::vector<uint8_t> count = testing::BytesFromHex(row.count);
        std::copy(count.begin(), count.end(), reply.begin() + row.offset);
        const auto width = static_cast<uint32_t>(count.size());
        EXPECT_EQ(DataOutResult(row.result, row.asked, reply.data(), row.returned, row.offset, width), row.expected);
    }
}

// A name is cut to the caller's buffer with room kept for the terminator: 64 bytes give 63
// letters, 4 bytes give 3.
TEST(Adapter, NamesDefaultToTheDriver)
{
    AdapterSetup s;
    Adapter adapter(s.library->Context(), 0, 0xC000);
    char name[64];
    adapter.GetName(name, sizeof name);
    EXPECT_STREQ(name, "aic78xx");
    adapter.SetName(std::string(100, 'n').c_str());
    adapter.GetName(name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(63, 'n'));
    char small[4];
    adapter.GetName(small, sizeof small);
    EXPECT_STREQ(small, "nnn");
    adapter.SetName("");
    adapter.GetName(name, sizeof name);
    EXPECT_STREQ(name, "aic78xx");
}

TEST(InquiryProbe, SendsTheProbeBlockAndJudgesTheAnswer)
{
    AdapterSetup s;
    ScriptedAdapter adapter(s.library->Context(), 0, 0xC000);
    adapter.Answer(0, 1, {status::kOk, InquiryData(0, "SEAGATE", "ST39102LW")});
    adapter.Answer(0, 2, {status::kOk, {}});           // an all-zero answer
    adapter.Answer(0, 3, {scsi::kCheckCondition, {}}); // CHECK CONDITION
    // One nonzero byte, here the first of the vendor field, is enough for an answer to count as
    // inquiry data; only an all-zero one is rejected.
    std::vector<uint8_t> onlyVendor(36, 0);
    onlyVendor[8] = 'X';
    adapter.Answer(0, 5, {status::kOk, onlyVendor});

    EXPECT_EQ(adapter.InquiryProbe(0, 1), status::kOk);
    EXPECT_EQ(std::memcmp(adapter.GetBuffer(0) + 8, "SEAGATE ", 8), 0);
    EXPECT_EQ(adapter.InquiryProbe(0, 2), status::kNoInquiryData);
    EXPECT_EQ(adapter.InquiryProbe(0, 3), scsi::kCheckCondition);
    EXPECT_EQ(adapter.InquiryProbe(0, 5), status::kOk);
    ASSERT_EQ(adapter.sent.size(), 4u);
    // The allocation length F0h asks for 240 bytes, the size ProbedInquiry later reports.
    EXPECT_EQ(Hex(adapter.sent[0].cdb), "12 00 00 00 F0 00");
}

// Target 2 reports success but delivers nothing, so without clearing, target 1's data would still
// lie in the shared area and make an empty answer look like a disk.
TEST(InquiryProbe, StaleDataIsClearedBeforeEachProbe)
{
    AdapterSetup s;
    ScriptedAdapter adapter(s.library->Context(), 0, 0xC000);
    adapter.Answer(0, 1, {status::kOk, InquiryData(0, "SEAGATE", "ST39102LW")});
    adapter.Answer(0, 2, {status::kOk, {}});
    ASSERT_EQ(adapter.InquiryProbe(0, 1), status::kOk);
    EXPECT_EQ(adapter.InquiryProbe(0, 2), status::kNoInquiryData); // not the previous target's data
}

TEST(InquiryProbe, ProbedInquiryReadsWhatTheProbeAskedFor)
{
    AdapterSetup s;
    ScriptedAdapter adapter(s.library->Context(), 0, 0xC000);
    EXPECT_FALSE(adapter.ProbedInquiry().has_value()); // no data area yet
    adapter.Answer(0, 3, {status::kOk, InquiryData(5, "TOSHIBA", "XM-6401TA")});
    ASSERT_EQ(adapter.InquiryProbe(0, 3), status::kOk);
    const std::optional<StandardInquiry> inquiry = adapter.ProbedInquiry();
    ASSERT_TRUE(inquiry.has_value());
    // The 240 bytes of the probe, zeros behind the 36 the device sent, of
    // which its additional length (1Fh) makes standard data.
    EXPECT_EQ(inquiry->bytes.size(), 240u);
    // The additional length counts the bytes behind the first five: 31 + 5 = 36.
    EXPECT_EQ(inquiry->length, 36u);
    EXPECT_EQ(inquiry->deviceType, 5);
    EXPECT_EQ(std::string(inquiry->vendor.begin(), inquiry->vendor.end()), "TOSHIBA ");
}

// Both statuses make the probe ask the port for its cached inquiry data. Target 4 is in the port's
// description and so succeeds; target 6 is not, and the probe ends with kDevNotExist instead of
// the status it first got.
TEST(InquiryProbe, UnmappedTargetsAreAnsweredFromThePortCache)
{
    AdapterSetup s;
    ScriptedAdapter adapter(s.library->Context(), 0, 0xC000);
    adapter.Answer(0, 4, {status::kNotMapped, {}});
    adapter.Answer(0, 6, {status::kNotReachable, {}});
    s.machine->ClearLog();
    EXPECT_EQ(adapter.InquiryProbe(0, 4), status::kOk);
    EXPECT_EQ(adapter.GetBuffer(0)[0], 5); // the CD-ROM's cached data
    EXPECT_EQ(std::memcmp(adapter.GetBuffer(0) + 8, "TOSHIBA ", 8), 0);
    EXPECT_EQ(adapter.InquiryProbe(0, 6), status::kDevNotExist); // not in the cache either
    ExpectRequestsOf(*s.machine, {Operation::Control},
                     {{.operation = Operation::Control, .path = "\\\\.\\SCSI0:", .code = 0x4100C},
                      {.operation = Operation::Control}});
}

TEST(BusScan, RescansOnlyAfterThirtySeconds)
{
    AdapterSetup s;
    ScriptedAdapter adapter(s.library->Context(), 0, 0xC000);
    adapter.Answer(0, 1, {status::kOk, InquiryData(0, "SEAGATE", "ST39102LW")});
    adapter.Answer(0, 3, {status::kOk, InquiryData(5, "TOSHIBA", "XM-6401TA")});
    BusTargetMap* bus = adapter.BusMap(0);
    ASSERT_NE(bus, nullptr);

    // Bit n stands for target n: targets 1 and 3 give 2 + 8 = 0Ah. Query(1) leaves out the CD-ROM
    // and keeps the disk. Both queries share one scan, as the 16 commands below show.
    EXPECT_EQ(bus->Query(0), 0x000Au);
    EXPECT_EQ(bus->Query(1), 0x0002u);
    EXPECT_EQ(bus->presentCount, 2);
    EXPECT_EQ(adapter.sent.size(), 16u); // one probe per target, the initiator's own id included

    // At 29 seconds the masks are served from the last scan; the 30th second makes the next query
    // probe all 16 targets again, 32 in total.
    s.machine->AdvanceSeconds(29);
    bus->Query(0);
    EXPECT_EQ(adapter.sent.size(), 16u);
    s.machine->AdvanceSeconds(1);
    bus->Query(0);
    EXPECT_EQ(adapter.sent.size(), 32u);
}

// With the clock at 0, a scan time of 0 must not be taken for a scan just made: 0 - 0 is below
// thirty seconds, and the bus would look empty.
TEST(BusScan, FirstQueryScansEvenWhenTheClockStartsAtZero)
{
    auto machine = MachineFor(
        R"({"clock": {"wallSeconds": 0}, "ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{}]}]})");
    auto library = LibraryOver(machine);
    ScriptedAdapter adapter(library->Context(), 0, 0xC000);
    adapter.Answer(0, 0, {status::kOk, InquiryData(0, "SEAGATE", "ST39102LW")});
    EXPECT_EQ(adapter.BusMap(0)->Query(0), 1u);
}

TEST(BusScan, NewTargetsShowOnce)
{
    AdapterSetup s;
    ScriptedAdapter adapter(s.library->Context(), 0, 0xC000);
    adapter.Answer(1, 2, {status::kOk, InquiryData(0, "SEAGATE", "ST39102LW")});
    bool anyNew = false;
    adapter.ScanBuses(&anyNew);
    EXPECT_TRUE(anyNew);

    adapter.Answer(1, 9, {status::kOk, InquiryData(1, "HP", "C1537A")});
    s.machine->AdvanceSeconds(30);
    uint16_t newMask = 0;
    EXPECT_EQ(adapter.BusMap(1)->Scan(&newMask), status::kOk);
    // The new mask holds what is present now but was not before: 204h without 004h leaves 200h,
    // target 9.
    EXPECT_EQ(newMask, 1u << 9);
    EXPECT_EQ(adapter.BusMap(1)->previousMask, 1u << 2);

    s.machine->AdvanceSeconds(30);
    // The flag is still true from the first scan, so ScanBuses has to write false itself when
    // nothing was added.
    adapter.ScanBuses(&anyNew);
    EXPECT_FALSE(anyNew);
}

// kDevNotExist ends the scan at target 1: two commands are sent, target 2 is not asked, and the
// mask keeps target 0, found before the stop.
TEST(BusScan, ClosedHandleStopsTheScanAndKeepsItDue)
{
    AdapterSetup s;
    ScriptedAdapter adapter(s.library->Context(), 0, 0xC000);
    adapter.Answer(0, 0, {status::kOk, InquiryData(0, "SEAGATE", "ST39102LW")});
    adapter.Answer(0, 1, {status::kDevNotExist, {}});
    adapter.Answer(0, 2, {status::kOk, InquiryData(0, "SEAGATE", "ST39102LW")});
    BusTargetMap* bus = adapter.BusMap(0);
    EXPECT_EQ(bus->Scan(nullptr), status::kDevNotExist);
    EXPECT_EQ(bus->presentMask, 1u);
    EXPECT_EQ(adapter.sent.size(), 2u);

    // This status only marks target 1 as absent, so the scan goes on and finds targets 0 and 2, 1
    // + 4 = 5. The clock has not moved: a stopped scan must not start the thirty-second wait. Its
    // partial mask becomes the previous one.
    adapter.Answer(0, 1, {status::kDirectAccessHandle, {}});
    EXPECT_EQ(bus->Scan(nullptr), status::kOk); // scanned again at once
    EXPECT_EQ(bus->presentMask, 5u);
    EXPECT_EQ(bus->previousMask, 1u);
}

TEST(BusScan, PortWithoutBusMapsScansNothing)
{
    AdapterSetup s;
    ScriptedAdapter adapter(s.library->Context(), 1, 0xC000);
    // Starting from true proves that the flag is reset even when there is no bus to scan.
    bool anyNew = true;
    adapter.ScanBuses(&anyNew);
    EXPECT_FALSE(anyNew);
    EXPECT_TRUE(adapter.sent.empty());
}

} // namespace
} // namespace veldrane
