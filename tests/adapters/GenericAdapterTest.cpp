/*
 * Exercises the generic adapter from single commands up to a whole example machine, mostly by
 * comparing the simulated host's request log with what each call should have sent. A command is
 * checked first, then a path is chosen, the drive's own or the port's, and the request goes out as
 * a block with sense data at 44 and data at 160. Without a sequence each command opens and closes
 * its own handle; after ProbeTarget they share one until ReleaseTarget, Close or destruction.
 * Commands out need a transfer buffer that an earlier call has already allocated.
 */
#include "adapters/generic/GenericAdapter.h"

#include "adapters/PassThrough.h"
#include "api/PublicNumber.h"
#include "registry/AdapterFactory.h"
#include "scsi/Layout.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::DataDirection;
using sim::Operation;
using testing::BytesFromHex;
using testing::ExpectRequests;
using testing::ExpectRequestsOf;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;
using testing::PathsOf;
using testing::RequestRow;
using testing::RequestsOf;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPassThroughCode = 0x4D004;

// Port 0, bus 0: a fixed disk (PhysicalDrive0), a removable disk
// (PhysicalDrive1), a disk without a medium (PhysicalDrive2), a disk without a
// host path, a CD-ROM as volume D. Bus 1: a disk whose pass-through the host
// refuses as an invalid parameter (PhysicalDrive3) and one without a host
// path.
constexpr char kPlainMachine[] = R"({"clock": {"wallSeconds": 5000},
  "ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [
    {"devices": [
      {"target": 0, "type": "disk", "vendor": "SEAGATE", "capacityBlocks": 2097152},
      {"target": 1, "type": "disk", "removable": true, "capacityBlocks": 100},
      {"target": 2, "type": "disk", "notReady": true, "capacityBlocks": 100},
      {"target": 3, "type": "disk", "hostPath": false, "capacityBlocks": 100},
      {"target": 5, "type": "cdrom", "removable": true, "volume": "D"}]},
    {"devices": [
      {"target": 4, "type": "disk", "faults": [{"hostError": 87}]},
      {"target": 6, "type": "disk", "hostPath": false}]}]}]})";

// The members are built in this order and destroyed in reverse, so the adapter, which works on the
// library's context, goes before the library. The constructor then empties the log, and a test
// sees only the requests it causes itself.
struct PlainBench {
    std::shared_ptr<sim::Machine> machine = MachineFor(kPlainMachine);
    std::unique_ptr<Library> library = LibraryOver(machine);
    GenericAdapter adapter{library->Context(), 0, 0xC000};
    PlainBench() { machine->ClearLog(); }
};

TEST(GenericAdapter, RequestBlockOnTheWire)
{
    struct Row {
        const char* what;
        bool in;
        uint8_t channel;
        uint8_t target;
        const char* cdb;
        const char* path;
        // Reading the first row's block: 2C 00 is the record's length of 44, then come status,
        // path, target and unit, a CDB length of 6 and room for 20h = 32 sense bytes. 01 marks
        // data coming in, 24h is its length of 36, 88 13 00 00 the timeout of 5000 seconds, A0h =
        // 160 the data offset and 2Ch = 44 the sense offset. The last 16 bytes are the CDB, padded
        // with zeros.
        const char* block;       // the 44 bytes that reached the host
        DataDirection direction; // of the data phase the machine saw
        // A command in sends only the 44-byte record and gets back 160 bytes plus its data, 160 +
        // 36 = 196 for the INQUIRY. A command out sends the 160 bytes plus its data, 160 + 512 =
        // 672, and gets back 160.
        uint32_t inSize;
        uint32_t outSize;
        uint32_t status;
    } rows[] = {
        {"INQUIRY of 36 bytes from a disk", true, 0, 0, "12 00 00 00 24 00", "\\\\.\\PhysicalDrive0",
         "2C 00 00 00 00 00 06 20 01 00 00 00 24 00 00 00 88 13 00 00 A0 00 00 00 2C 00 00 00 "
         "12 00 00 00 24 00 00 00 00 00 00 00 00 00 00 00",
         DataDirection::In, 44, 196, 0},
        {"READ CAPACITY through the port", true, 0, 3, "25 00 00 00 00 00 00 00 00 00", "\\\\.\\SCSI0:",
         "2C 00 00 00 03 00 0A 20 01 00 00 00 08 00 00 00 88 13 00 00 A0 00 00 00 2C 00 00 00 "
         "25 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         DataDirection::In, 44, 168, 0},
        {"a 12-byte command without data on bus 1", true, 1, 6, "A8 00 00 00 00 00 00 00 00 00 00 00", "\\\\.\\SCSI0:",
         "2C 00 00 01 06 00 0C 20 01 00 00 00 00 00 00 00 88 13 00 00 A0 00 00 00 2C 00 00 00 "
         "A8 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         DataDirection::None, 44, 160, 2},
        {"WRITE BUFFER of 512 bytes", false, 1, 6, "3B 05 00 00 00 00 00 02 00 00", "\\\\.\\SCSI0:",
         "2C 00 00 01 06 00 0A 20 00 00 00 00 00 02 00 00 88 13 00 00 A0 00 00 00 2C 00 00 00 "
         "3B 05 00 00 00 00 00 02 00 00 00 00 00 00 00 00",
         DataDirection::Out, 672, 160, 2},
        {"TEST UNIT READY sent out", false, 0, 0, "00 00 00 00 00 00", "\\\\.\\PhysicalDrive0",
         "2C 00 00 00 00 00 06 20 00 00 00 00 00 00 00 00 88 13 00 00 A0 00 00 00 2C 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         DataDirection::None, 160, 160, 0},
    };
    for (const Row& row : rows) {
        PlainBench s;
        // Asking for the buffer here allocates it, which the rows sent with CommandOut depend on.
        uint8_t* data = s.adapter.GetBuffer(1);
        ASSERT_NE(data, nullptr);
        // Multiplying by 7 gives 256 different values before the pattern repeats, so data shifted
        // by a few bytes would not match.
        for (uint32_t i = 0; i < 512; ++i) data[i] = static_cast<uint8_t>(i * 7);
        SCOPED_TRACE(row.what);
        const Bytes cdb = BytesFromHex(row.cdb);
        const uint32_t cdbLength = static_cast<uint32_t>(cdb.size());
        Status status = row.in ? s.adapter.CommandIn(row.channel, row.target, cdb.data(), cdbLength)
                               : s.adapter.CommandOut(row.channel, row.target, cdb.data(), cdbLength);
        EXPECT_EQ(PublicNumber(status), row.status);

        ExpectRequests(*s.machine,
                       {
                           {.operation = Operation::Open, .path = row.path, .access = kGenericRead | kGenericWrite},
                           {.operation = Operation::Control,
                            .code = kPassThroughCode,
                            .cdb = row.cdb,
                            .direction = row.direction,
                            .inSize = row.inSize,
                            .outSize = row.outSize},
                           {.operation = Operation::Close, .path = row.path},
                       });
        std::vector<sim::Request> controls = RequestsOf(*s.machine, Operation::Control);
        ASSERT_EQ(controls.size(), 1u);
        ASSERT_GE(controls[0].input.size(), 44u);
        EXPECT_EQ(Hex(controls[0].input.data(), 44), row.block);
        // Only the WRITE BUFFER row passes this test; TEST UNIT READY sent out has exactly 160
        // bytes and no data behind them.
        if (!row.in && row.inSize > 160) {
            for (uint32_t i = 0; i < 512; ++i) {
                ASSERT_EQ(controls[0].input[160 + i], static_cast<uint8_t>(i * 7)) << "data byte " << i;
            }
        }
        EXPECT_EQ(s.machine->OpenHandleCount(), 0u);
    }
}

TEST(GenericAdapter, DataOfACommandInLandsInTheDataArea)
{
    PlainBench s;
    const uint8_t readCapacity[10] = {0x25};
    ASSERT_EQ(s.adapter.CommandIn(0, 3, readCapacity, sizeof readCapacity), status::kOk);
    const uint8_t* data = s.adapter.GetBuffer(0);
    // The reply holds the address of the last block, 63h = 99, so 100 blocks, and then 200h = 512
    // bytes for each, both with the high byte first.
    EXPECT_EQ(Hex(data, 8), "00 00 00 63 00 00 02 00") << "100 blocks of 512 bytes";
}

// The host gives the same error 87 in each row, and the device map decides what it means. For a
// target the map knows, the pass-through itself was refused, status 4; for one it lacks, there is
// no such device, status 130.
TEST(GenericAdapter, RefusedPassThroughIsMappedByTheDeviceMap)
{
    struct Row {
        uint8_t channel;
        uint8_t target;
        uint32_t status;
        const char* path;
    } rows[] = {
        {1, 4, 4, "\\\\.\\PhysicalDrive3"}, // the map knows the target
        {0, 9, 130, "\\\\.\\SCSI0:"},       // no such target behind the port
        {1, 7, 130, "\\\\.\\SCSI0:"},
    };
    for (const Row& row : rows) {
        PlainBench s;
        const uint8_t testUnitReady[6] = {};
        EXPECT_EQ(PublicNumber(s.adapter.CommandIn(row.channel, row.target, testUnitReady, 6)), row.status)
            << int(row.target);
        // The logged result shows that the request did reach the host and that the difference in
        // status arises afterwards.
        ExpectRequestsOf(*s.machine, {Operation::Control},
                         {{.operation = Operation::Control, .path = row.path, .result = 87}});
    }
}

TEST(GenericAdapter, RemovableAndNotReadyTargetsAreNotMapped)
{
    PlainBench s;
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    // Target 1 is removable, target 2 has no medium and target 5 is a CD-ROM. All three calls turn
    // them away before a path is opened.
    for (uint8_t target : {uint8_t{1}, uint8_t{2}, uint8_t{5}}) {
        EXPECT_EQ(s.adapter.CommandIn(0, target, inquiry, 6), status::kNotMapped) << int(target);
        EXPECT_EQ(s.adapter.CommandOut(0, target, inquiry, 6), status::kNotMapped) << int(target);
        EXPECT_EQ(s.adapter.ProbeTarget(0, target), status::kNotMapped) << int(target);
    }
    EXPECT_TRUE(RequestsOf(*s.machine, sim::Operation::Open).empty());
    EXPECT_TRUE(RequestsOf(*s.machine, sim::Operation::Control).empty());
    // The inquiry probe answers them from the port's cache instead.
    EXPECT_EQ(s.adapter.InquiryProbe(0, 5), status::kOk);
    // The low five bits of the first INQUIRY byte are the device type, and 5 is a CD-ROM.
    EXPECT_EQ(s.adapter.GetBuffer(0)[0], 0x05);
    EXPECT_EQ(PathsOf(*s.machine, sim::Operation::Open), std::vector<std::string>{"\\\\.\\SCSI0:"});
}

// The data area holds 32768 bytes. 008001h in the WRITE BUFFER is one byte more, and 65 blocks of
// 512 make 33280, where 64 would just fit. A CDB must have 1 to 16 bytes, the space the request
// block has for it.
TEST(GenericAdapter, RefusedBeforeTheHost)
{
    struct Row {
        const char* what;
        bool in;
        Bytes cdb;
        uint32_t status;
    } rows[] = {
        {"WRITE BUFFER of 32769 bytes", false, BytesFromHex("3B 05 00 00 00 00 00 80 01 00"), 0x100012},
        {"READ(10) of 65 blocks", true, BytesFromHex("28 00 00 00 00 00 00 00 41 00"), 0x100012},
        {"a CDB of 17 bytes", true, Bytes(17, 0), 0x100016},
        {"an empty CDB", true, Bytes{}, 0x100016},
    };
    for (const Row& row : rows) {
        PlainBench s;
        // Without this the WRITE BUFFER row would fail for lack of a buffer and never show the
        // length check.
        ASSERT_NE(s.adapter.GetBuffer(1), nullptr);
        const uint32_t length = static_cast<uint32_t>(row.cdb.size());
        Status status = row.in ? s.adapter.CommandIn(0, 0, row.cdb.data(), length)
                               : s.adapter.CommandOut(0, 0, row.cdb.data(), length);
        EXPECT_EQ(PublicNumber(status), row.status) << row.what;
        EXPECT_TRUE(s.machine->Log().empty()) << row.what;
    }
    // The whole data area is fine.
    PlainBench s;
    // Bytes 6 to 8 are 008000h = 32768, exactly the limit. The check condition is the drive's own
    // answer, which proves that the command was let through.
    const uint8_t readBuffer[10] = {0x3C, 0x02, 0, 0, 0, 0, 0x00, 0x80, 0x00, 0};
    EXPECT_EQ(s.adapter.CommandIn(0, 0, readBuffer, 10), scsi::kCheckCondition);
    ExpectRequestsOf(*s.machine, {Operation::Control}, {{.operation = Operation::Control, .outSize = 32768u + 160}});
}

TEST(GenericAdapter, WithoutTransferBufferStatus8)
{
    PlainBench s;
    const uint8_t testUnitReady[6] = {};
    EXPECT_EQ(s.adapter.CommandOut(0, 0, testUnitReady, 6), status::kNotEnoughMemory)
        << "a command out never allocates";
    // From here the next allocation fails, so CommandIn, which allocates on demand, cannot get its
    // buffer.
    s.library->Memory().RefuseAfter(0);
    EXPECT_EQ(s.adapter.CommandIn(0, 0, testUnitReady, 6), status::kNotEnoughMemory);
    uint32_t state = 7;
    EXPECT_EQ(s.adapter.QuerySmart(0, 0, &state), status::kNotEnoughMemory);
    // The state is set to 0 even when the query fails; the 7 must not survive.
    EXPECT_EQ(state, 0u);
    EXPECT_TRUE(s.machine->Log().empty());
}

TEST(GenericAdapter, PathThatDoesNotExistIs130)
{
    PlainBench s;
    // The machine has only port 0. The path for port 7 can still be written, and the failure comes
    // from opening it.
    GenericAdapter beyond(s.library->Context(), 7, 0xC000);
    const uint8_t testUnitReady[6] = {};
    EXPECT_EQ(beyond.ProbeTarget(0, 0), status::kDirectAccessHandle);
    EXPECT_EQ(beyond.CommandIn(0, 0, testUnitReady, 6), status::kDirectAccessHandle);
    EXPECT_EQ(PathsOf(*s.machine, sim::Operation::Open).back(), "\\\\.\\SCSI7:");
}

TEST(GenericAdapter, MaintenanceSequenceSharesOneHandle)
{
    PlainBench s;
    const uint8_t testUnitReady[6] = {};
    const uint8_t readCapacity[10] = {0x25};
    // The probe opens the handle and sends no command, as the single open at the head of the list
    // shows.
    ASSERT_EQ(s.adapter.ProbeTarget(0, 0), status::kOk);
    EXPECT_EQ(s.adapter.CommandIn(0, 0, testUnitReady, 6), status::kOk);
    EXPECT_EQ(s.adapter.CommandIn(0, 0, readCapacity, 10), status::kOk);
    // This command out can run only because the commands in before it have allocated the buffer.
    EXPECT_EQ(s.adapter.CommandOut(0, 0, testUnitReady, 6), status::kOk);
    const RequestRow open{.operation = Operation::Open, .path = "\\\\.\\PhysicalDrive0"};
    const RequestRow control{.operation = Operation::Control};
    const RequestRow close{.operation = Operation::Close};
    ExpectRequests(*s.machine, {open, control, control, control});
    EXPECT_EQ(s.adapter.ReleaseTarget(), status::kOk);
    ExpectRequests(*s.machine, {open, control, control, control, close});
    // A second release succeeds and adds no close to the log, so callers may release without
    // keeping track.
    EXPECT_EQ(s.adapter.ReleaseTarget(), status::kOk) << "nothing left to close";
    ExpectRequests(*s.machine, {open, control, control, control, close});
}

TEST(GenericAdapter, SenseDataOfTheLastCommand)
{
    PlainBench s;
    uint8_t* sense = nullptr;
    uint32_t length = 99;
    // On failure the outputs stay as they were, hence the 99 checked next.
    EXPECT_FALSE(s.adapter.GetControllerData(&sense, &length)) << "no buffer yet";
    EXPECT_EQ(length, 99u);

    const uint8_t vendor[6] = {0xC1};
    ASSERT_EQ(s.adapter.CommandIn(0, 0, vendor, 6), scsi::kCheckCondition);
    ASSERT_TRUE(s.adapter.GetControllerData(&sense, &length));
    // The pointer leads into the transfer buffer, 44 bytes from its start, so it is not a copy and
    // later commands change what it shows.
    EXPECT_EQ(sense, s.adapter.GetBuffer(0) - 160 + 44);
    // Byte 2 is sense key 5, an illegal request, and byte 12 is 20h, an invalid operation code.
    // Together they are the drive's answer to C1h.
    EXPECT_EQ(Hex(sense, length), "70 00 05 00 00 00 00 0A 00 00 00 00 20 00 00 00 00 00");

    const uint8_t testUnitReady[6] = {};
    ASSERT_EQ(s.adapter.CommandIn(0, 0, testUnitReady, 6), status::kOk);
    // After a command without sense the call still succeeds and reports a length of 0. The return
    // value only tells whether a buffer exists.
    ASSERT_TRUE(s.adapter.GetControllerData(&sense, &length));
    EXPECT_EQ(length, 0u);

    // A host failure leaves no sense behind.
    ASSERT_EQ(s.adapter.CommandIn(0, 0, vendor, 6), scsi::kCheckCondition);
    ASSERT_EQ(s.adapter.CommandIn(1, 4, testUnitReady, 6), status::kPassThroughRefused);
    ASSERT_TRUE(s.adapter.GetControllerData(&sense, &length));
    EXPECT_EQ(length, 0u);
}

// Byte 7 of the block is the sense length, and it is cut to the smallest of the claim, the 32
// bytes reserved and what the reply holds past offset 44. For 50 returned bytes that is 6, for 44
// it is 0. A reply shorter than 44 bytes gives 0 and does not wrap below zero, and an unanswered
// request gives 0 whatever it claims.
TEST(GenericAdapter, SenseLengthIsBoundedByTheReply)
{
    struct Row {
        uint8_t claimed;
        uint32_t returned;
        bool answered;
        uint8_t kept;
    } rows[] = {
        {18, 62, true, 18},    {18, 50, true, 6}, {18, 44, true, 0},
        {200, 1000, true, 32}, {32, 0, true, 0},  {18, 62, false, 0},
    };
    for (const Row& row : rows) {
        uint8_t block[160] = {};
        block[7] = row.claimed;
        BoundPassThroughSense(block, row.returned, row.answered);
        EXPECT_EQ(block[7], row.kept) << int(row.claimed) << " " << row.returned;
    }
}

TEST(GenericAdapter, OpenScansTheBusesOnceAndCloseReleases)
{
    PlainBench s;
    // The number of buses is known before Open; the scan itself only fills the maps.
    ASSERT_EQ(s.adapter.BusCount(), 2u);
    ASSERT_EQ(s.adapter.Open(), status::kOk);
    // Present: the answering disks and, through the port's cache, the targets
    // the map refuses (removable, not ready, CD-ROM).
    EXPECT_EQ(s.adapter.BusMap(0)->presentMask, 0x2F);
    EXPECT_EQ(s.adapter.BusMap(0)->diskMask, 0x0F);
    EXPECT_EQ(s.adapter.BusMap(1)->presentMask, 0x40) << "target 4 answers only 87";
    // The number of requests so far is kept, because a second Open must not scan again.
    const size_t requests = s.machine->Log().size();
    EXPECT_EQ(s.adapter.Open(), status::kOk);
    EXPECT_EQ(s.machine->Log().size(), requests) << "already open";
    EXPECT_EQ(s.machine->OpenHandleCount(), 0u) << "Open keeps no handle";

    ASSERT_EQ(s.adapter.ProbeTarget(0, 0), status::kOk);
    EXPECT_EQ(s.machine->OpenHandleCount(), 1u);
    // Close ends a sequence that was never released and gives its handle back.
    EXPECT_EQ(s.adapter.Close(), status::kOk);
    EXPECT_EQ(s.machine->OpenHandleCount(), 0u);

    GenericAdapter beyond(s.library->Context(), 7, 0xC000);
    EXPECT_EQ(beyond.Open(), status::kBadDevice) << "port beyond the port table";
    {
        GenericAdapter other(s.library->Context(), 0, 0xC000);
        // This handle is left open on purpose of the check after the block, where the adapter has
        // gone out of scope.
        ASSERT_EQ(other.ProbeTarget(0, 0), status::kOk);
        EXPECT_EQ(s.machine->OpenHandleCount(), 1u);
    }
    EXPECT_EQ(s.machine->OpenHandleCount(), 0u) << "destruction closes as Close does";
}

TEST(GenericAdapter, FactoryRows)
{
    PlainBench s;
    // Classes 4, 5 and 7 are served by the generic adapter, and so is 0x10000004, which is 4 with
    // a high bit set. The other classes must still produce an adapter, only of another type.
    struct Row {
        uint32_t adapterClass;
        bool generic;
    } rows[] = {{0, false}, {1, false}, {2, false}, {3, false},        {4, true},
                {5, true},  {6, false}, {7, true},  {0x10000004, true}};
    for (const Row& row : rows) {
        std::unique_ptr<Adapter> adapter = CreateAdapter(row.adapterClass, s.library->Context(), 0, 0xC000);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(dynamic_cast<GenericAdapter*>(adapter.get()) != nullptr, row.generic) << row.adapterClass;
    }
}

} // namespace
} // namespace veldrane

namespace veldrane {
namespace {

TEST(GenericAdapter, LabMachineThroughTheLibrary)
{
    std::string error;
    auto machine = sim::Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/lab.json", &error);
    ASSERT_TRUE(machine) << error;
    auto library = LibraryOver(machine);
    ASSERT_EQ(library->Ports().Build(), status::kOk);
    GenericAdapter scsi(library->Context(), 0, 0xC000);
    GenericAdapter ide(library->Context(), 1, 0xC000);
    ASSERT_EQ(scsi.Open(), status::kOk);
    ASSERT_EQ(ide.Open(), status::kOk);
    ASSERT_NE(scsi.BusMap(0), nullptr);
    ASSERT_NE(ide.BusMap(0), nullptr);
    // 37h has bits 0, 1, 2, 4 and 5 set, one for each target that is present, and 07h below keeps
    // the three disks.
    EXPECT_EQ(scsi.BusMap(0)->presentMask, 0x37) << "disks 0, 1 and 2, the CD-ROM and the tape";
    EXPECT_EQ(scsi.BusMap(0)->diskMask, 0x07);
    EXPECT_EQ(ide.BusMap(0)->presentMask, 0x01);

    uint32_t state = 0;
    EXPECT_EQ(ide.QuerySmart(0, 0, &state), status::kOk);
    EXPECT_EQ(state, 1u);
    // The state still holds 1 from the IDE drive, so the 0 that follows shows that the query for
    // the SCSI disk wrote it.
    EXPECT_EQ(scsi.QuerySmart(0, 0, &state), status::kOk);
    EXPECT_EQ(state, 0u);

    // A volume's bit is its letter counted from A, so C is bit 2. The address lists target,
    // channel and adapter in that order, which makes {0, 0, 1} the disk on port 1.
    EXPECT_EQ(library->Volumes().VolumeMaskOf(MemberAddress{0, 0, 0}), 1u << 2) << "C: on disk 0";
    EXPECT_EQ(library->Volumes().VolumeMaskOf(MemberAddress{4, 0, 0}), 1u << 3) << "D: the CD-ROM";
    EXPECT_EQ(library->Volumes().VolumeMaskOf(MemberAddress{0, 0, 1}), 1u << 4) << "E: on the IDE disk";
    EXPECT_EQ(library->Volumes().VolumeMaskOf(MemberAddress{1, 0, 0}), 0u);
}

} // namespace
} // namespace veldrane
