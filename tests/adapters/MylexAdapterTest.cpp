// The Mylex adapter over simulated controllers: its direct device requests
// byte for byte, what it refuses without sending anything, and what it makes
// of the controller's answers, faults included.
#include "adapters/mylex/MylexAdapter.h"

#include "adapters/MylexRequests.h"
#include "api/Library.h"
#include "scsi/Layout.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::BytesFromHex;
using testing::DataSent;
using testing::ExampleMachine;
using testing::ExpectRequests;
using testing::Hex;
using testing::Joined;
using testing::Le32;
using testing::LibraryOver;
using testing::MachineFor;
using testing::OpenAdapterQuietly;
using testing::SentHead;
using testing::Zeros;

// The value of Windows' IOCTL_SCSI_MINIPORT, the control code that passes a driver-specific
// request through a SCSI port to its miniport driver.
constexpr uint32_t kMylexMiniport = 0x4D008;
// 03E7h is 999, the last block of the disk, so the first of the two blocks exists and the second
// does not. The tests use it to get a CHECK CONDITION with additional sense code 21h.
const char* const kReadSixPastTheEnd = "08 00 03 E7 02 00"; // 2 blocks from 999 of a 1000-block disk

// Fixed-format sense data: ILLEGAL REQUEST with an additional sense code.
std::string IllegalRequest(uint8_t asc)
{
    // Byte 7 counts the bytes that follow it, 10, which makes 18 in all; the code sits in byte 12.
    // The sense-length case further down relies on these 18 bytes.
    std::vector<uint8_t> sense = {0x70, 0, 5, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, 0, 0, 0, 0, 0};
    return Hex(sense);
}

// The sense the adapter offers for its last request.
std::string ControllerSense(Adapter& adapter)
{
    // A refusal gives a text of its own, so a test that expects "" proves that there is a buffer
    // and that it is empty.
    uint8_t* sense = nullptr;
    uint32_t length = 0;
    if (!adapter.GetControllerData(&sense, &length)) return "no buffer";
    return Hex(sense, length);
}

// One Mylex port with two buses; behind the controller a 1000-block disk at
// channel 0 target 0 and a disk at channel 1 target 2 that stops answering
// after one command; requestFaults as given.
std::shared_ptr<sim::Machine> MylexMachine(const std::string& faults = "")
{
    // The faults go into the JSON array as raw text: nothing leaves an empty list, otherwise the
    // text has to be one or more complete objects separated by commas.
    return MachineFor(R"({"ports": [{"driver": "dac960nt", "initiatorId": 7, "buses": [{}, {}],
      "controller": {"family": "mylex", "requestFaults": [)" +
                      faults + R"(],
        "members": [{"channel": 0, "target": 0, "type": "disk", "revision": "A001", "inquiryLength": 36,
                     "capacityBlocks": 1000},
                    {"channel": 1, "target": 2, "type": "disk", "inquiryLength": 36, "vanishAfter": 1}]}}]})");
}

// The direction is the caller's choice and is not taken from the command block, so a command
// without data can be sent either way. An empty text gives length 0, which is the case of a
// missing block.
Status Send(Adapter& adapter, bool dataIn, uint8_t channel, uint8_t target, const char* cdbText)
{
    const std::vector<uint8_t> cdb = BytesFromHex(cdbText);
    const auto length = static_cast<uint32_t>(cdb.size());
    return dataIn ? adapter.CommandIn(channel, target, cdb.data(), length)
                  : adapter.CommandOut(channel, target, cdb.data(), length);
}

// Sends one command of each kind and compares the first 148 bytes of the logged request with a
// block written out by hand; data sent out is compared separately.
TEST(MylexAdapter, RequestBlocksOfEachKindOfCommand)
{
    auto machine = ExampleMachine("mylex.json");
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine, 1);
    Adapter* adapter = library->Adapters().FindAdapter(0, 1);
    // Makes sure the library chose the Mylex adapter for this port; the blocks below would mean
    // nothing for another kind.
    ASSERT_NE(dynamic_cast<MylexAdapter*>(adapter), nullptr);
    // The address is worked out once for all the cases, so they also require that the data area
    // stays where it is from one command to the next.
    uint8_t* data = adapter->GetBuffer(1);
    ASSERT_NE(data, nullptr);
    // The data area's bus address, as the host maps it for the controller.
    const std::string address = Le32(machine->ToBusAddress(data));

    // A step of 7 gives 256 different values before the pattern repeats, so data shifted by a few
    // bytes would not compare equal.
    std::vector<uint8_t> chunk(2048);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 7);
    // Header: length 28, signature, time-out 60, control code 0, return code
    // 0, the length behind the header (120 + transfer); then reserved, the
    // status word preset FFFFh, reserved, command 4, reserved; the address,
    // direction and transfer length; the data address; the block length, the
    // sense room (64), the block in 12 bytes; the 64-byte sense area and 2
    // reserved bytes.
    auto block = [&address](const char* length, const char* addressDirectionTransfer, const char* cdb) {
        // The pieces add up to 148 bytes. Offsets that other tests use: status word at 32, address
        // byte at 60, sense area from 82 to 145. The address byte holds the channel in its upper
        // half and the target in its lower, so 1:2 is 12h; 81h marks data in and 82h data out. For
        // the INQUIRY the length behind the header is 120 + 36 = 156, or 9Ch.
        return Joined({"1C 00 00 00", Zeros(8), "3C 00 00 00", Zeros(8), length, Zeros(4), "FF FF", Zeros(10), "04",
                       Zeros(15), addressDirectionTransfer, address, cdb, Zeros(66)});
    };
    const struct Case {
        const char* what;
        bool dataIn;
        uint8_t channel, target;
        const char* cdb;
        std::vector<uint8_t> data; // put into the data area for a command out
        uint32_t size;             // bytes in and out
        std::string request;
    } cases[] = {
        {"INQUIRY in",
         true,
         1,
         2,
         "12 00 00 00 24 00",
         {},
         148 + 36,
         block("9C 00 00 00", "12 81 24 00", "06 40 12 00 00 00 24 00 00 00 00 00 00 00")},
        {"MODE SELECT(6) out",
         false,
         0,
         1,
         "15 10 00 00 04 00",
         {0, 0, 0, 0},
         148 + 4,
         block("7C 00 00 00", "01 82 04 00", "06 40 15 10 00 00 04 00 00 00 00 00 00 00")},
        {"FORMAT UNIT, sent in",
         true,
         0,
         0,
         "04 00 00 00 00 00",
         {},
         148,
         block("78 00 00 00", "00 81 00 00", "06 40 04 00 00 00 00 00 00 00 00 00 00 00")},
        {"WRITE BUFFER of 2048 bytes at 4096, out", false, 1, 2, "3B 07 00 00 10 00 00 08 00 00", chunk, 148 + 2048,
         block("78 08 00 00", "12 82 00 08", "0A 40 3B 07 00 00 10 00 00 08 00 00 00 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the send, because the adapter takes outgoing data from this area. The
        // four zeros of MODE SELECT count too: they replace whatever the INQUIRY before them left
        // there.
        if (!c.data.empty()) std::copy(c.data.begin(), c.data.end(), data);
        machine->ClearLog();
        // Only the request is under test here, so the status is dropped.
        static_cast<void>(Send(*adapter, c.dataIn, c.channel, c.target, c.cdb));
        ExpectRequests(*machine, {{.operation = Operation::Control,
                                   .path = "\\\\.\\SCSI1:",
                                   .code = kMylexMiniport,
                                   .cdb = c.cdb,
                                   .inSize = c.size,
                                   .outSize = c.size}});
        const std::vector<sim::Request> log = machine->Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(SentHead(log[0], 148), c.request);
        // For a command in, the content of the data area behind the block is left unchecked.
        if (!c.dataIn) {
            EXPECT_EQ(Hex(DataSent(log[0])), Hex(c.data));
        }
    }
}

// The largest read that still fits: 8 blocks of 512 bytes are exactly the 4096 bytes of the data
// area.
TEST(MylexAdapter, ReadOfEightBlocksFillsTheDataArea)
{
    auto machine = MylexMachine();
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    EXPECT_EQ(adapter->BufferCapacity(), 4096u);
    EXPECT_EQ(Send(*adapter, true, 0, 0, "28 00 00 00 00 10 00 00 08 00"), status::kOk);
    const std::vector<sim::Request> log = machine->Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].inSize, 148u + 4096);
    // Channel 0 target 0, data in, and 4096 = 1000h with the low byte first.
    EXPECT_EQ(Hex(log[0].input.data() + 60, 4), "00 81 00 10");
}

// Each refusal has to leave both the log empty and the earlier sense untouched, so a failed read
// first puts a known sense in place.
TEST(MylexAdapter, RefusalsSendNothingAndKeepTheLastSense)
{
    auto machine = MylexMachine();
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    ASSERT_EQ(Send(*adapter, true, 0, 0, kReadSixPastTheEnd), scsi::kCheckCondition);
    ASSERT_EQ(ControllerSense(*adapter), IllegalRequest(0x21));
    // The limits behind the cases: with the channel in the upper four bits of one byte, target 16
    // gives 10h, which is channel 1 target 0, and channel 16 gives 100h, which is cut to 00h. Nine
    // blocks are 4608 bytes, and 1001h is 4097, one more than the data area holds.
    const struct Case {
        const char* what;
        bool dataIn;
        const char* cdb;
        uint8_t channel, target;
        Status status;
    } cases[] = {
        {"a block longer than the request's 12 bytes", true, "A8 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00", 0, 0,
         status::kBadArgument},
        {"13 bytes, out", false, "00 00 00 00 00 00 00 00 00 00 00 00 00", 0, 0, status::kBadArgument},
        {"no block", true, "", 0, 0, status::kBadArgument},
        {"target 16 would be target 0 of the next channel", true, "00 00 00 00 00 00", 0, 16,
         status::kDirectAccessHandle},
        {"channel 16 would wrap", true, "00 00 00 00 00 00", 16, 0, status::kDirectAccessHandle},
        {"READ(10) of 9 blocks, beyond the data area", true, "28 00 00 00 00 00 00 00 09 00", 0, 0,
         status::kDataTooLong},
        {"WRITE BUFFER of 4097 bytes", false, "3B 05 00 00 00 00 00 10 01 00", 0, 0, status::kDataTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that an unexpected request is reported under the case that
        // sent it.
        machine->ClearLog();
        EXPECT_EQ(Send(*adapter, c.dataIn, c.channel, c.target, c.cdb), c.status);
        EXPECT_TRUE(machine->Log().empty());
        EXPECT_EQ(ControllerSense(*adapter), IllegalRequest(0x21));
    }
}

// Maps what comes back to a status and a sense text, one fault at a time.
TEST(MylexAdapter, ControllerAnswersAndFaults)
{
    // Worked from the block's offsets: a reply of 33 bytes brings only the first byte of the
    // status word at 32, and one of 90 bytes brings 90 - 82 = 8 bytes of sense, whose text is 8 *
    // 3 - 1 = 23 characters. A claimed sense length of 200 is held to the 64 bytes of the area: 18
    // of sense, then 46 zeros. An unwritten status keeps its preset FFFFh and becomes an I/O
    // error.
    const struct Case {
        const char* what;
        const char* faults;
        uint8_t channel, target;
        const char* cdb;
        Status status;
        std::string sense;
    } cases[] = {
        {"GOOD", "", 0, 0, "00 00 00 00 00 00", status::kOk, ""},
        {"CHECK CONDITION with its sense", "", 0, 0, kReadSixPastTheEnd, scsi::kCheckCondition, IllegalRequest(0x21)},
        {"no disk at the address: 14", "", 0, 5, "00 00 00 00 00 00", status::kDirectAccessHandle, ""},
        {"a disk that stopped answering: 15", "", 1, 2, "00 00 00 00 00 00", status::kDirectAccessHandle, ""},
        {"14 from the host", R"({"hostError": 14})", 0, 0, "00 00 00 00 00 00", status::kDirectAccessHandle, ""},
        {"another host error", R"({"hostError": 1117})", 0, 0, "00 00 00 00 00 00", status::kIoDevice, ""},
        {"another completion status", R"({"status": 8})", 0, 0, "00 00 00 00 00 00", Status::Device(0x08), ""},
        {"status left unwritten", R"({"statusUnwritten": true})", 0, 0, "00 00 00 00 00 00", status::kIoDevice, ""},
        {"a reply short of the status", R"({"replyBytes": 33})", 0, 0, "00 00 00 00 00 00", status::kIoDevice, ""},
        {"a reply that ends 8 bytes into the sense", R"({"replyBytes": 90})", 0, 0, kReadSixPastTheEnd,
         scsi::kCheckCondition, IllegalRequest(0x21).substr(0, 8 * 3 - 1)},
        {"a sense length beyond the sense area", R"({"senseLength": 200})", 0, 0, kReadSixPastTheEnd,
         scsi::kCheckCondition, IllegalRequest(0x21) + " " + Zeros(64 - 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case, because the faults are part of its description and the disk
        // at 1:2 answers only once.
        auto machine = MylexMachine(c.faults);
        auto library = LibraryOver(machine);
        MylexAdapter adapter(library->Context(), 0, 49152);
        ASSERT_EQ(adapter.Open(), status::kOk); // its bus scan is the one command of the disk at 1:2
        EXPECT_EQ(Send(adapter, true, c.channel, c.target, c.cdb), c.status);
        EXPECT_EQ(ControllerSense(adapter), c.sense);
    }
}

// A short reply must not let old content of the data area pass for data from the disk.
TEST(MylexAdapter, DataTheControllerDidNotReturnReadsAsZero)
{
    // 152 bytes are the 148 of the block and the first 4 of the data.
    auto machine = MylexMachine(R"({"command": 4, "replyBytes": 152})");
    auto library = LibraryOver(machine);
    MylexAdapter adapter(library->Context(), 0, 49152);
    ASSERT_EQ(adapter.Open(), status::kOk);
    uint8_t* data = adapter.GetBuffer(0);
    // Filled after Open and before the command, so that any byte neither returned nor cleared
    // would show as 5A.
    std::fill(data, data + 4096, 0x5A);
    // READ CAPACITY(10) answers with 8 bytes: the last block's number, here 999 = 3E7h, and then
    // the block length.
    ASSERT_EQ(Send(adapter, true, 0, 0, "25 00 00 00 00 00 00 00 00 00"), status::kOk);
    EXPECT_EQ(Hex(data, 8), "00 00 03 E7 00 00 00 00"); // the block length did not come back
}

} // namespace
} // namespace veldrane
