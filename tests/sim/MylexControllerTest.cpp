// The simulated Mylex controller behind a port of family mylex: direct device
// requests run on the disks behind it, its own commands, what it refuses as
// malformed, the faults a description gives its requests, and what the
// description reader refuses. Requests are laid out by hand (MylexCalls.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/CommandSteps.h"
#include "sim/DownloadSteps.h"
#include "sim/MylexCalls.h"
#include "sim/RequestText.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::CallMiniport;
using testing::ControllerBlock;
using testing::DeviceBlock;
using testing::DeviceRequest;
using testing::InquiryWith;
using testing::PutLe32;
using testing::Reply;
using testing::Sense;
using testing::SenseOf;
using testing::StatusOf;
using ::veldrane::testing::Hex;
using ::veldrane::testing::MachineFor;

// Port 0: the controller, number 0, with two buses. Disks behind it: channel
// 0 target 0 (revision A001, 1000 blocks) and channel 1 target 2 (revision
// B001, 3000 blocks), which stops answering after one command. The host sees
// one logical drive on bus 0.
std::string MylexMachine(const std::string& controllerFields)
{
    // controllerFields is pasted straight in front of "members", so it has to be empty or end with
    // a comma, as in "number": 0, with its comma. Anything else breaks the JSON, and MachineFor
    // then has no machine to give the test.
    return R"({"ports": [{"driver": "dac960nt", "initiatorId": 7,
      "controller": {"family": "mylex", )" +
           controllerFields + R"(
        "members": [
          {"channel": 0, "target": 0, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT", "revision": "A001",
           "inquiryLength": 36, "capacityBlocks": 1000},
          {"channel": 1, "target": 2, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT", "revision": "B001",
           "inquiryLength": 36, "capacityBlocks": 3000, "vanishAfter": 1}]},
      "buses": [{"devices": [{"target": 0, "type": "disk", "vendor": "VENDOR", "product": "LD0",
                              "inquiryLength": 36, "capacityBlocks": 4000}]}, {}]}]})";
}

// The allocation length in byte 4 equals the inquiryLength of both members, so the disk's INQUIRY
// data fills the 36-byte transfer exactly.
const ByteVector kInquiry36 = {0x12, 0, 0, 0, 36, 0};
const ByteVector kMylexTestUnitReady = {0, 0, 0, 0, 0, 0};

// The cases share one machine and depend on their order. The INQUIRY of channel 1 target 2 uses up
// the one command that disk answers, so the next request to it ends in 0Fh, and REQUEST SENSE must
// directly follow the READ(6) whose sense it fetches. A new case for either disk belongs where it
// disturbs neither pair.
TEST(MylexController, DeviceRequestsRunOnTheDiskAtTheirAddress)
{
    // An address of 0x12 is channel 1, target 2. On the 1000-block disk READ CAPACITY gives the
    // last block, 999 or 0x03E7, and the block length 0x0200. READ(6) at 0x03E7 for 2 blocks needs
    // blocks 999 and 1000, and the second is past the end, hence sense 5/21h. Status 0Eh stands
    // for an address with no disk, 0Fh for a disk that has stopped answering.
    const struct Case {
        const char* what;
        DeviceRequest request;
        uint16_t status;
        ByteVector sense;
        // Left empty for a data-out request and for a command the disk refused; the expected reply
        // length is worked out from its size.
        ByteVector data; // the data in behind the request
        sim::DataDirection direction;
    } cases[] = {
        {"INQUIRY of channel 0 target 0",
         {0x00, 0x81, kInquiry36, 36, {}},
         0,
         {},
         InquiryWith("A001"),
         DataDirection::In},
        {"INQUIRY of channel 1 target 2",
         {0x12, 0x81, kInquiry36, 36, {}},
         0,
         {},
         InquiryWith("B001"),
         DataDirection::In},
        {"a disk that stopped answering", {0x12, 0x81, kMylexTestUnitReady, 0, {}}, 0x0F, {}, {}, DataDirection::None},
        {"no disk at channel 0 target 5", {0x05, 0x81, kMylexTestUnitReady, 0, {}}, 0x0E, {}, {}, DataDirection::None},
        {"READ CAPACITY(10)",
         {0x00, 0x81, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, {}},
         0,
         {},
         {0, 0, 0x03, 0xE7, 0, 0, 0x02, 0},
         DataDirection::In},
        {"READ(6) past the last block",
         {0x00, 0x81, {0x08, 0, 0x03, 0xE7, 2, 0}, 1024, {}},
         2,
         Sense(5, 0x21),
         {},
         DataDirection::In},
        {"REQUEST SENSE after it",
         {0x00, 0x81, {0x03, 0, 0, 0, 18, 0}, 18, {}},
         0,
         {},
         Sense(5, 0x21),
         DataDirection::In},
        {"MODE SELECT(6) of a header alone",
         {0x00, 0x82, {0x15, 0x10, 0, 0, 4, 0}, 4, {0, 0, 0, 0}},
         0,
         {},
         {},
         DataDirection::Out},
        {"WRITE BUFFER to a disk without firmware",
         {0x00, 0x82, testing::WriteBuffer(5, 0, 0, 4), 4, {1, 2, 3, 4}},
         2,
         Sense(5, 0x20),
         {},
         DataDirection::Out},
    };
    auto machine = MachineFor(MylexMachine(R"("number": 0,)"));
    ASSERT_TRUE(machine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVector block = DeviceBlock(c.request);
        // Clearing the log before the call leaves just this case's entries, which the fixed count
        // and index below rely on.
        machine->ClearLog();
        const Reply reply = CallMiniport(*machine, block);
        // The host call succeeds even when the disk is absent or refuses the command. The outcome
        // is in the status field of the reply.
        ASSERT_EQ(reply.result, status::kOk);
        EXPECT_EQ(StatusOf(reply), c.status);
        // DeviceBlock puts 64 in the sense length byte, and SenseOf reads that same byte back. An
        // empty expectation therefore also checks that the controller replaced the 64 with 0 when
        // there is no sense.
        EXPECT_EQ(Hex(SenseOf(reply)), Hex(c.sense));
        const bool dataIn = c.request.direction == 0x81;
        // A data-in reply counts the 148 bytes in front of the data plus what the disk sent: 148 +
        // 36 = 184 for INQUIRY, but 148 for the refused READ(6), although it asked for 1024. Data
        // out adds nothing to the count.
        EXPECT_EQ(reply.returned, 148 + (dataIn ? c.data.size() : 0));
        if (dataIn) {
            EXPECT_EQ(Hex(reply.out.data() + 148, c.data.size()), Hex(c.data));
        }
        const std::vector<Request> log = machine->Log();
        // The device request is the middle one of the three entries the call leaves, so the checks
        // below look at log[1].
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(Hex(log[1].command), Hex(c.request.cdb));
        // The logged direction follows the transfer as well as the direction byte: TEST UNIT READY
        // carries 81h here with a transfer of 0 and is logged as None.
        EXPECT_EQ(log[1].direction, c.direction);
        // This is the length the request asked for, not what moved: the refused READ(6) is still
        // logged with 1024.
        EXPECT_EQ(TransferLength(log[1]), c.direction == DataDirection::None ? 0u : c.request.transfer);
        EXPECT_EQ(Hex(DataSent(log[1])), Hex(dataIn ? ByteVector{} : c.request.dataOut));
    }
    // The request log's line of the last one.
    EXPECT_EQ(DescribeRequest(machine->Log()[1]),
              R"(control path="\\.\SCSI0:" code=0x4D008 cdb=[3B 05 00 00 00 00 00 00 04 00] direction=out )"
              R"(transfer=4 data-crc32=B63CFBCD result=0)");
}

// Each case starts from the same well-formed INQUIRY and spoils one thing, so the refusal can be
// put down to that thing. The unspoiled request has a length field of 36 + 120 = 156 and 148 + 36
// = 184 bytes each way.
TEST(MylexController, MalformedRequestsAnswer87)
{
    const DeviceRequest inquiry{0x00, 0x81, kInquiry36, 36, {}};
    const struct Case {
        const char* what;
        // Works on the finished block, just before the call. A field set here reaches the
        // controller as set, except the data address, which CallMiniport may still replace.
        std::function<void(ByteVector&)> change;
        // Needed where the block is cut: the output stays at 184 bytes, so the input alone is too
        // short. The case with 148 + 35 does the reverse and leaves the output one byte short of a
        // whole input.
        uint32_t outSize; // 0: the request's own size
        // When false, CallMiniport writes the correct data address over the off-by-one address set
        // below, so the case is not refused for its address. The 59-byte block is too short for
        // that step and goes out as it is.
        bool addressed;   // the request keeps the data address it carries
    } cases[] = {
        {"a header length of 27", [](ByteVector& b) { b[0] = 27; }, 0, false},
        {"a block of length 0", [](ByteVector& b) { b[68] = 0; }, 0, false},
        {"a block of length 13", [](ByteVector& b) { b[68] = 13; }, 0, false},
        {"direction 83h", [](ByteVector& b) { b[61] = 0x83; }, 0, false},
        {"a length field that is not the transfer's plus 120", [](ByteVector& b) { b[24] = 120; }, 0, false},
        {"an input without the whole data area", [](ByteVector& b) { b.resize(148 + 35); }, 148 + 36, false},
        {"an output without the whole data area", [](ByteVector&) {}, 148 + 35, false},
        {"a data address of 0", [](ByteVector& b) { PutLe32(b, 64, 0); }, 0, true},
        {"a data address inside the data area, not its start", [](ByteVector&) {}, 0, true},
        {"an input shorter than a controller request", [](ByteVector& b) { b.resize(59); }, 148 + 36, false},
    };
    auto machine = MachineFor(MylexMachine(""));
    ASSERT_TRUE(machine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new block for each case, since the changes spoil fields and cut the size.
        ByteVector block = DeviceBlock(inquiry);
        // A bus address one byte into the data area, kept unless a case sets another.
        PutLe32(block, 64, machine->ToBusAddress(block.data() + 148) + 1);
        // Has to follow the address set above; otherwise the case with a data address of 0 would
        // have its zero overwritten.
        c.change(block);
        EXPECT_EQ(CallMiniport(*machine, block, c.outSize, c.addressed).result, status::kInvalidParameter);
    }
}

// Controller commands carry their data at byte 60 and need no bus address. The status tells
// whether the command was accepted, while the host call succeeds for both accepted and refused
// commands.
TEST(MylexController, ControllerCommands)
{
    // Byte 0 of the A0h data is the controller number, so 64 zero bytes name controller 0, the
    // number this machine is given.
    ByteVector numbered(64, 0);
    ByteVector otherNumber(64, 0);
    otherNumber[0] = 1;
    ByteVector twoChannels(64, 0);
    // The count of channels comes back in byte 0 with zeros behind it. The request is filled with
    // 5Ah, so the comparison also shows that the controller writes all 64 bytes and leaves nothing
    // of what was sent.
    twoChannels[0] = 2;
    const struct Case {
        const char* what;
        uint8_t command;
        ByteVector data;
        uint16_t status;
        // For A0h and for the unknown command this equals the data sent: a refusal changes the
        // status and leaves the data alone.
        ByteVector back; // the data the reply carries
    } cases[] = {
        {"A0h with the controller's number", 0xA0, numbered, 0, numbered},
        {"A0h with another number", 0xA0, otherNumber, 0x0105, otherNumber},
        {"3Dh: the number of channels", 0x3D, ByteVector(64, 0x5A), 0, twoChannels},
        {"a command the controller does not have", 0x11, ByteVector(8, 0), 0x0104, ByteVector(8, 0)},
    };
    auto machine = MachineFor(MylexMachine(R"("number": 0,)"));
    ASSERT_TRUE(machine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVector block = ControllerBlock(c.command, c.data);
        const Reply reply = CallMiniport(*machine, block);
        ASSERT_EQ(reply.result, status::kOk);
        EXPECT_EQ(StatusOf(reply), c.status);
        // The whole block counts as returned even when the command was refused, for example 60 + 8
        // = 68 for the unknown command 11h.
        EXPECT_EQ(reply.returned, 60 + c.data.size());
        EXPECT_EQ(Hex(reply.out.data() + 60, c.back.size()), Hex(c.back));
    }
    // A controller without a number takes any.
    auto anyNumber = MachineFor(MylexMachine(""));
    // The same data that answered 0x0105 above, where the controller had number 0.
    ByteVector block = ControllerBlock(0xA0, otherNumber);
    EXPECT_EQ(StatusOf(CallMiniport(*anyNumber, block)), 0u);
    // A length field shorter than the request, or one beyond the buffers.
    for (uint32_t length : {31u, 33u}) {
        SCOPED_TRACE(length);
        ByteVector shortBlock = ControllerBlock(0x3D, {});
        // Without data the block is 60 bytes long: the 28-byte header and 32 bytes behind it. A
        // length of 31 cuts the request short by one byte, and 33 claims a 61st byte that neither
        // buffer has.
        PutLe32(shortBlock, 24, length);
        EXPECT_EQ(CallMiniport(*machine, shortBlock).result, status::kInvalidParameter);
    }
}

// A fault takes effect at one of several levels: it can fail the host call, replace the
// controller's status, shorten the reply, or leave one field wrong in an otherwise normal reply.
// The last case shows that a fault naming another command leaves the request alone, while a fault
// without a command applies to the device request sent here.
TEST(MylexController, RequestFaults)
{
    const DeviceRequest readSix{0x00, 0x81, {0x08, 0, 0x03, 0xE7, 2, 0}, 1024, {}}; // CHECK CONDITION, 18 sense bytes
    const DeviceRequest inquiry{0x00, 0x81, kInquiry36, 36, {}};
    const struct Case {
        const char* fault;
        DeviceRequest request;
        // The result of the host call. Just the hostError case fails here, 1117 being the system's
        // I/O device error; the other faults have to be found in the reply itself.
        Status result;
        uint32_t returned;
        std::function<void(const Reply&)> check;
    } cases[] = {
        {R"({"command": 4, "hostError": 1117})", inquiry, status::kIoDevice, 0, [](const Reply&) {}},
        {R"({"command": "0x04", "status": 21})", inquiry, status::kOk, 148 + 36,
         [](const Reply& r) {
             // The fault names its command as the string "0x04", the case before as the number 4;
             // both match a device request.
             EXPECT_EQ(StatusOf(r), 21);
             // The request carried 64 here, so the controller has cleared the length along with
             // setting the fault's status.
             EXPECT_EQ(r.out[69], 0);
             EXPECT_EQ(r.out[148], 0) << "no INQUIRY data";
         }},
        {R"({"replyBytes": 30})", inquiry, status::kOk, 30,
         [](const Reply& r) {
             // A 30-byte reply covers bytes 0 to 29. Byte 30 still holds the 0xEE the output
             // buffer was filled with before the call.
             EXPECT_EQ(r.out[29], 0);
             EXPECT_EQ(r.out[30], 0xEE) << "nothing written past the reply";
         }},
        {R"({"statusUnwritten": true})", readSix, status::kOk, 148,
         [](const Reply& r) {
             // DeviceBlock leaves the status bytes 0, so the failed read looks like success by its
             // status. The sense still arrives, which is how a caller can tell the difference.
             EXPECT_EQ(StatusOf(r), 0) << "as the request had it";
             EXPECT_EQ(Hex(SenseOf(r)), Hex(Sense(5, 0x21)));
         }},
        {R"({"senseLength": 200})", readSix, status::kOk, 148,
         [](const Reply& r) {
             EXPECT_EQ(StatusOf(r), 2);
             EXPECT_EQ(r.out[69], 200);
             // The sense is read at its place, not through SenseOf, which would follow the false
             // length: 82 + 200 = 282 is far beyond the 148 bytes returned. The 18 real bytes are
             // intact.
             EXPECT_EQ(Hex(r.out.data() + 82, 18), Hex(Sense(5, 0x21)));
         }},
        {R"({"command": "0xA0", "hostError": 31})", inquiry, status::kOk, 148 + 36,
         [](const Reply& r) { EXPECT_EQ(StatusOf(r), 0) << "a fault of another command"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Faults are part of the description, so each case needs its own machine. The closing "],"
        // supplies the comma MylexMachine needs in front of the members.
        auto machine = MachineFor(MylexMachine(std::string(R"("requestFaults": [)") + c.fault + "],"));
        ASSERT_TRUE(machine);
        ByteVector block = DeviceBlock(c.request);
        const Reply reply = CallMiniport(*machine, block);
        EXPECT_EQ(reply.result, c.result);
        EXPECT_EQ(reply.returned, c.returned);
        // After a failed host call there is no reply to inspect, so the check is skipped.
        if (reply.result.Ok()) c.check(reply);
    }
}

// The transfer length of a data-out device request (bytes 62-63) comes back
// as the bytes the disk took: 2 of the 4-byte MODE SELECT(6) header after a
// short transfer that the disk answers GOOD, then all 4; none for a command
// it refused.
TEST(MylexController, DataOutTransferLengthComesBackAsTheBytesTheDiskTook)
{
    // Both MODE SELECT rows send the same bytes to the same disk, and the first alone is cut
    // short. The rows therefore have to keep their order and share this machine.
    auto machine = MachineFor(R"({"ports": [{"driver": "dac960nt", "initiatorId": 7, "buses": [{}, {}],
      "controller": {"family": "mylex", "members": [)" +
                              testing::kShortTransferMember + "]}}]}");
    ASSERT_TRUE(machine);
    const ByteVector modeSelect = {0x15, 0x10, 0, 0, 4, 0};
    const struct Row {
        const char* what;
        ByteVector cdb;
        uint16_t status;
        // The two bytes as they lie in the reply, low byte first, so "02 00" is 2.
        const char* transferLength;
    } rows[] = {
        {"MODE SELECT(6) cut to 2 bytes", modeSelect, 0, "02 00"},
        {"MODE SELECT(6) whole", modeSelect, 0, "04 00"},
        {"WRITE BUFFER to a disk without firmware", testing::WriteBuffer(5, 0, 0, 4), 2, "00 00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Address 0x12 is channel 1, target 2. The request leaves with 04 00 in bytes 62-63, so
        // the 2 and the 0 expected below must have been written by the controller.
        ByteVector block = DeviceBlock({0x12, 0x82, row.cdb, 4, {0, 0, 0, 0}});
        const Reply reply = CallMiniport(*machine, block);
        ASSERT_EQ(reply.result, status::kOk);
        EXPECT_EQ(StatusOf(reply), row.status);
        EXPECT_EQ(Hex(reply.out.data() + 62, 2), row.transferLength);
    }
}

TEST(MylexController, ARefusedRequestNeverReachesTheDisk)
{
    // A whole image under a status fault: the disk receives none of it.
    auto machine = MachineFor(R"({"ports": [{"driver": "dac960nt", "initiatorId": 7,
      "controller": {"family": "mylex", "requestFaults": [{"command": 4, "status": 2}],
        "members": [{"channel": 0, "target": 3, "type": "disk", "revision": "A001", "inquiryLength": 36,
                     "capacityBlocks": 1000, "firmware": {"nextRevision": "A002"}}]},
      "buses": [{}]}]})");
    ASSERT_TRUE(machine);
    // Address 0x03 is channel 0, target 3. One WRITE BUFFER at offset 0 carries all 4 bytes, so a
    // disk that received it would hold an image.
    ByteVector block = DeviceBlock({0x03, 0x82, testing::WriteBuffer(5, 0, 0, 4), 4, {1, 2, 3, 4}});
    EXPECT_EQ(StatusOf(CallMiniport(*machine, block)), 2);
    ByteVector image;
    // The status alone could also come from a disk that took the data and then failed. That no
    // image exists shows the fault was answered before the disk was reached.
    EXPECT_FALSE(machine->MemberImage(0, 0, 3, &image));
}

TEST(MylexController, DescriptionsTheReaderRefuses)
{
    // Puts a fragment behind the family field of the one port's controller, which is why the
    // expected messages start with /ports/0/controller.
    auto port = [](const std::string& controller) {
        return R"({"ports": [{"controller": {"family": "mylex", )" + controller + "}}]}";
    };
    // Completes each member with a valid type, so the field under test is the one the reader
    // objects to.
    const std::string disk = R"("type": "disk")";
    const struct Case {
        std::string json;
        // The text behind the file name. The range cases use the first value outside the limit,
        // such as target 16 for 0..15. A fault with no effect and a fault with two get the same
        // message, since it must have exactly one.
        const char* message;
    } cases[] = {
        {port(R"("number": 255)"), "/ports/0/controller/number: value 255 is out of range 0..254"},
        {port(R"("members": [{"channel": 0, "target": 16, )" + disk + "}]"),
         "/ports/0/controller/members/0/target: value 16 is out of range 0..15"},
        {port(R"("members": [{"channel": 0, "target": 1, "number": 3, )" + disk + "}]"),
         "/ports/0/controller/members/0/number: unknown field \"number\""},
        {port(R"("requestFaults": [{"command": 4}])"),
         "/ports/0/controller/requestFaults/0: give one of \"hostError\", \"status\", \"replyBytes\", "
         "\"statusUnwritten\", \"senseLength\""},
        {port(R"("requestFaults": [{"replyBytes": 4, "senseLength": 100}])"),
         "/ports/0/controller/requestFaults/0: give one of \"hostError\", \"status\", \"replyBytes\", "
         "\"statusUnwritten\", \"senseLength\""},
        {port(R"("requestFaults": [{"statusUnwritten": false}])"),
         "/ports/0/controller/requestFaults/0/statusUnwritten: \"statusUnwritten\" is true when given"},
        {port(R"("requestFaults": [{"status": 0}])"),
         "/ports/0/controller/requestFaults/0/status: value 0 is out of range 1..65535"},
        {port(R"("requestFaults": [{"command": "A0", "status": 2}])"),
         "/ports/0/controller/requestFaults/0/command: \"A0\" is not an operation code like \"0x25\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_EQ(Machine::FromJson(c.json, "m.json", &error), nullptr);
        // The reader puts the name it was given, here "m.json", in front of the path of the
        // offending field.
        EXPECT_EQ(error, std::string("m.json: ") + c.message);
    }
}

} // namespace
} // namespace veldrane::sim
