// Simulated SCSI devices behind the host's pass-through: the request block
// contract, the command set and its sense data, faults from the description.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "sim/DeviceTestCalls.h"
#include "sim/DownloadSteps.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::CallDevice;
using testing::GetLe32;
using testing::PassThroughBlock;
using testing::PassThroughFields;
using testing::Reply;
using ::veldrane::testing::MachineFor;
using ::veldrane::testing::RequestsOf;

// Sends hand-built SCSI pass-through blocks to simulated devices and checks both levels of the
// answer: the result of the host call, and the SCSI status, sense data and byte count written back
// into the block. Each test builds a machine from a JSON description, sends commands through Send
// or CallDevice, and takes the reply apart with DataOf and DeviceSenseOf. Pending sense, fault
// counters and a vanished device are state of the machine that lasts from one command to the next,
// so the order of the commands within a test matters. Some tests also read back the requests the
// machine logged.
constexpr uint32_t kPassThrough = 0x4D004;

// Disk 0 (PhysicalDrive0) with 2097152 blocks; target 2 without a host path
// and without capacity; target 3 a removable disk without a medium
// (PhysicalDrive1); a CD-ROM as volume D; a tape at bus 1, target 1, LUN 1.
constexpr const char* kDeviceMachine = R"({"ports": [
  {"driver": "aic78xx", "initiatorId": 7, "buses": [
    {"devices": [
      {"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0004",
       "inquiryLength": 36, "capacityBlocks": 2097152},
      {"target": 2, "type": "disk", "vendor": "IBM", "hostPath": false},
      {"target": 3, "type": "disk", "removable": true, "notReady": true, "capacityBlocks": 1000},
      {"target": 5, "type": "cdrom", "volume": "D", "inquiryLength": 36}]},
    {"devices": [{"target": 1, "lun": 1, "type": "tape", "vendor": "HP", "inquiryLength": 36}]}]}]})";

// The ten-byte READ CAPACITY command; its answer is eight bytes, which is why the tests send it
// with a transfer length of 8.
const ByteVector kDeviceReadCapacity = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const ByteVector kDeviceTestUnitReady = {0, 0, 0, 0, 0, 0};
// The allocation length of 255 is well above the 18 bytes of sense data, so the command itself
// never cuts the answer.
const ByteVector kDeviceRequestSense = {0x03, 0, 0, 0, 0xFF, 0};

// Byte 4 is the allocation length, the most the device may return whatever room the host offers.
ByteVector Inquiry(uint8_t allocation) { return {0x12, 0, 0, 0, allocation, 0}; }

// Sends one data-in command with the test block layout (data at 64, sense at
// 44 with room for 20 bytes) and an output that holds exactly the data.
Reply Send(Machine& machine, const std::string& path, PassThroughFields fields)
{
    // With the data at 64, a command of 8 bytes gets an output of 72 bytes. One byte less would be
    // refused by the host, as RequestBlockChecks shows with 99 bytes in place of 100.
    return CallDevice(machine, path, kPassThrough, PassThroughBlock(fields), fields.dataOffset + fields.length);
}

// Takes only the bytes that the block's DataTransferLength, at offset 12, says were moved, not the
// bytes asked for. The offset 64 is fixed here, so the helper fits only blocks that keep the
// default data offset, and the output must reach 64 plus that count.
ByteVector DataOf(const Reply& reply)
{
    uint32_t moved = GetLe32(reply.out, 12);
    return ByteVector(reply.out.begin() + 64, reply.out.begin() + 64 + moved);
}

// Byte 7 of the block is the room for sense on the way in and the number of sense bytes written on
// the way out. A command that ends GOOD leaves 0 there, so the result is then empty.
ByteVector DeviceSenseOf(const Reply& reply)
{
    return ByteVector(reply.out.begin() + 44, reply.out.begin() + 44 + reply.out[7]);
}

// Fixed-format sense data as the standard lays it out.
ByteVector FixedSense(uint8_t key, uint8_t asc, uint8_t ascq = 0)
{
    // Byte 7 counts the bytes that follow it: 8 bytes up to and including it plus 10 more make the
    // 18 bytes that the tests expect as the full sense length.
    return {0x70, 0, key, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, ascq, 0, 0, 0, 0};
}

// The answer holds the address of the last block, not the number of blocks: 2097152 blocks are
// 0x200000, so the last one is 0x1FFFFF. Both numbers are big-endian, and the block length 512 is
// 0x00000200.
TEST(ScsiDevice, ReadCapacityGivesTheLastBlockAndLength512)
{
    auto machine = MachineFor(kDeviceMachine);
    ASSERT_TRUE(machine);
    Reply reply = Send(*machine, "\\\\.\\PhysicalDrive0", {kDeviceReadCapacity, 1, 8});
    ASSERT_EQ(reply.result, status::kOk);
    EXPECT_EQ(reply.out[2], 0) << "GOOD";
    EXPECT_EQ(reply.out[7], 0) << "no sense bytes";
    EXPECT_EQ(DataOf(reply), (ByteVector{0x00, 0x1F, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00}));
    EXPECT_EQ(reply.returned, 72u) << "the block up to the end of the data";

    std::vector<Request> controls = RequestsOf(*machine, Operation::Control);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].command, kDeviceReadCapacity);
    EXPECT_EQ(controls[0].direction, DataDirection::In);
    // For data-in the input is the 44-byte block alone; the data and sense areas exist only in the
    // output, 64 + 8 = 72 bytes.
    EXPECT_EQ(controls[0].inSize, 44u);
    EXPECT_EQ(controls[0].outSize, 72u);
}

// The bytes moved are the smallest of three numbers: the allocation length in the command, the
// transfer length in the block and the 36 bytes of INQUIRY data the device has. Each of the first
// three rows makes a different one the smallest, and the last row shows that an allocation of 0
// moves nothing and is still no error.
TEST(ScsiDevice, InquiryIsBoundedByAllocationAndTransferLength)
{
    auto machine = MachineFor(kDeviceMachine);
    ASSERT_TRUE(machine);
    struct Row {
        uint8_t allocation;
        uint32_t transferLength;
        uint32_t moved;
    } rows[] = {{255, 255, 36}, {20, 255, 20}, {255, 10, 10}, {0, 36, 0}};
    for (const Row& row : rows) {
        Reply reply = Send(*machine, "\\\\.\\PhysicalDrive0", {Inquiry(row.allocation), 1, row.transferLength});
        ASSERT_EQ(reply.result, status::kOk) << int(row.allocation);
        EXPECT_EQ(reply.out[2], 0);
        EXPECT_EQ(GetLe32(reply.out, 12), row.moved) << "DataTransferLength is what was transferred";
        ByteVector data = DataOf(reply);
        // The fifth byte is the additional length, 36 - 5 = 31. It stays 31 when the transfer is
        // cut, since it tells what the device has and not what was moved.
        ByteVector head = {0x00, 0x00, 0x02, 0x02, 31, 0, 0, 0, 'S', 'E'};
        // Short replies are compared only as far as they go. With nothing moved both sides are
        // empty and the comparison holds, so the count check above is what tests that row.
        head.resize(std::min<size_t>(head.size(), data.size()));
        EXPECT_EQ(ByteVector(data.begin(), data.begin() + static_cast<long>(head.size())), head);
    }
}

// A port handle finds the device by the bus, target and LUN in the block, and an address with no
// device fails the host call itself. A handle on a device already names it: PhysicalDrive0 answers
// although the block says bus 1, target 9, LUN 3, where there is nothing. The first INQUIRY byte,
// the device type, proves which device answered.
TEST(ScsiDevice, PortHandleAddressesByPathTargetLunDeviceHandleIgnoresThem)
{
    auto machine = MachineFor(kDeviceMachine);
    ASSERT_TRUE(machine);
    struct Row {
        const char* path;
        uint8_t bus, target, lun;
        Status result;
        uint8_t deviceType;
    } rows[] = {
        {"\\\\.\\SCSI0:", 1, 1, 1, status::kOk, 0x01},            // the tape
        {"\\\\.\\SCSI0:", 0, 2, 0, status::kOk, 0x00},            // the disk without a host path
        {"\\\\.\\SCSI0:", 1, 1, 0, status::kInvalidParameter, 0}, // no LUN 0 there
        {"\\\\.\\SCSI0:", 0, 7, 0, status::kInvalidParameter, 0}, // the initiator's own id
        {"\\\\.\\PhysicalDrive0", 1, 9, 3, status::kOk, 0x00},    // the address fields do not matter
        {"\\\\.\\TAPE0", 0, 0, 0, status::kOk, 0x01},
        {"\\\\.\\D:", 0, 0, 0, status::kOk, 0x05},
    };
    for (const Row& row : rows) {
        PassThroughFields fields{Inquiry(36), 1, 36};
        fields.path = row.bus;
        fields.target = row.target;
        fields.lun = row.lun;
        Reply reply = Send(*machine, row.path, fields);
        EXPECT_EQ(reply.result, row.result) << row.path << " " << int(row.target);
        // The data is looked at only after a successful call, because a refused one returns no
        // bytes to take a length from.
        if (row.result.Ok()) {
            EXPECT_EQ(DataOf(reply).at(0), row.deviceType) << row.path;
        } else {
            EXPECT_EQ(reply.returned, 0u);
        }
    }
}

// The same sense data reaches the caller by two ways: at once in the sense area of the block, and
// again through REQUEST SENSE, which clears it. Target 2 is used because its description gives no
// capacity, so READ CAPACITY is refused as an unsupported command, key 5 with ASC 0x20.
TEST(ScsiDevice, CheckConditionLeavesSenseForRequestSenseOnce)
{
    auto machine = MachineFor(kDeviceMachine);
    ASSERT_TRUE(machine);
    PassThroughFields capacity{kDeviceReadCapacity, 1, 8};
    // Target 2 has no host path of its own and can be reached only through the port handle with
    // its address in the block.
    capacity.target = 2;
    Reply reply = Send(*machine, "\\\\.\\SCSI0:", capacity);
    // A CHECK CONDITION is not a failure of the host call: the call succeeds, and the status byte
    // in the block carries the refusal.
    ASSERT_EQ(reply.result, status::kOk);
    EXPECT_EQ(reply.out[2], 2) << "CHECK CONDITION: no capacity to report";
    EXPECT_EQ(reply.out[7], 18) << "SenseInfoLength: the sense bytes written";
    EXPECT_EQ(DeviceSenseOf(reply), FixedSense(5, 0x20));
    EXPECT_EQ(GetLe32(reply.out, 12), 0u);
    // No data was moved, but the sense lies at 44 to 63, so the returned size still runs up to the
    // data offset, 64 + 0.
    EXPECT_EQ(reply.returned, 64u);

    PassThroughFields sense{kDeviceRequestSense, 1, 64};
    sense.target = 2;
    reply = Send(*machine, "\\\\.\\SCSI0:", sense);
    EXPECT_EQ(reply.out[2], 0);
    EXPECT_EQ(DataOf(reply), FixedSense(5, 0x20)) << "the sense of the last CHECK CONDITION";
    // The second REQUEST SENSE still gives 18 bytes, now with key 0, and not an empty answer.
    reply = Send(*machine, "\\\\.\\SCSI0:", sense);
    EXPECT_EQ(DataOf(reply), FixedSense(0, 0)) << "read once, then no sense";

    // FixedSense room smaller than the sense data: only what fits is written.
    capacity.senseLength = 8;
    reply = Send(*machine, "\\\\.\\SCSI0:", capacity);
    EXPECT_EQ(reply.out[7], 8);
    EXPECT_EQ(DeviceSenseOf(reply), ByteVector({0x70, 0, 5, 0, 0, 0, 0, 10}));
    // The ninth sense byte would be 0, so 0xEE at offset 52 proves that it was not written there.
    EXPECT_EQ(reply.out[44 + 8], 0xEE) << "nothing beyond the room";
}

// In every row the host call succeeds and the device's own answer differs. Key 5 is an illegal
// request, with ASC 0x20 for an unknown command and 0x24 for a field it does not accept; key 2
// with 0x3A means no medium. INQUIRY works on the drive without a medium, while TEST UNIT READY
// and READ CAPACITY do not.
TEST(ScsiDevice, RefusedCommandsAndMediumNotPresent)
{
    auto machine = MachineFor(kDeviceMachine);
    ASSERT_TRUE(machine);
    struct Row {
        const char* path;
        ByteVector cdb;
        uint32_t length;
        uint8_t status;
        ByteVector sense;
    } rows[] = {
        {"\\\\.\\PhysicalDrive0", {0xC1, 0, 0, 0, 0, 0}, 0, 2, FixedSense(5, 0x20)},      // unsupported
        {"\\\\.\\PhysicalDrive0", {0x12, 1, 0x80, 0, 36, 0}, 36, 2, FixedSense(5, 0x24)}, // EVPD
        {"\\\\.\\PhysicalDrive0", kDeviceTestUnitReady, 0, 0, {}},
        {"\\\\.\\PhysicalDrive1", kDeviceTestUnitReady, 0, 2, FixedSense(2, 0x3A)},
        {"\\\\.\\PhysicalDrive1", kDeviceReadCapacity, 8, 2, FixedSense(2, 0x3A)},
        {"\\\\.\\PhysicalDrive1", Inquiry(36), 36, 0, {}},
        {"\\\\.\\TAPE0", kDeviceReadCapacity, 8, 2, FixedSense(5, 0x20)},
    };
    for (const Row& row : rows) {
        // Commands that move no data are sent as data-in with length 0.
        Reply reply = Send(*machine, row.path, {row.cdb, 1, row.length});
        // The opcode is cast to int because a uint8_t would be printed as a character.
        ASSERT_EQ(reply.result, status::kOk) << row.path << " " << int(row.cdb[0]);
        EXPECT_EQ(reply.out[2], row.status) << row.path << " " << int(row.cdb[0]);
        EXPECT_EQ(DeviceSenseOf(reply), row.sense) << row.path << " " << int(row.cdb[0]);
    }
}

// Starts from one block that is accepted and spoils a single thing in each row, so that a refusal
// can be put down to that thing. These blocks fail the host call with an invalid parameter, unlike
// a refused command, which succeeds with a CHECK CONDITION.
TEST(ScsiDevice, RequestBlockChecks)
{
    auto machine = MachineFor(kDeviceMachine);
    ASSERT_TRUE(machine);
    const ByteVector good = PassThroughBlock({Inquiry(36), 1, 36});
    // Copies the good block before changing one byte, so no row sees the change of another. The
    // offsets used are 0 for Length, 6 for the CDB length, 7 for the sense length and 8 for
    // DataIn.
    auto with = [&](size_t at, uint8_t value) {
        ByteVector block = good;
        block[at] = value;
        return block;
    };
    // Twelve bytes of data out are announced at offset 64, but the input ends with the block at
    // 44, so the bytes to send are not there.
    ByteVector dataOut = PassThroughBlock({{0x15, 0, 0, 0, 12, 0}, 0, 12});
    // The good block needs 64 + 36 = 100 bytes of output, which makes 99 the largest size that
    // fails. A sense length of 60 at offset 44 would end at 104, past those 100 bytes.
    struct Row {
        const char* what;
        ByteVector in;
        uint32_t outSize;
        Status result;
    } rows[] = {
        {"the block as it should be", good, 100, status::kOk},
        {"Length 40", with(0, 40), 100, status::kInvalidParameter},
        {"Length 56", with(0, 56), 100, status::kInvalidParameter},
        {"input shorter than the block", ByteVector(good.begin(), good.begin() + 43), 100, status::kInvalidParameter},
        {"no CDB", with(6, 0), 100, status::kInvalidParameter},
        {"CDB of 17 bytes", with(6, 17), 100, status::kInvalidParameter},
        {"DataIn 3", with(8, 3), 100, status::kInvalidParameter},
        {"output without room for the data", good, 99, status::kInvalidParameter},
        {"sense beyond the output", with(7, 60), 100, status::kInvalidParameter},
        {"output shorter than the block", PassThroughBlock({kDeviceTestUnitReady, 1, 0, 0, 0, 0, 0}), 43,
         status::kInvalidParameter},
        {"data out beyond the input", dataOut, 44, status::kInvalidParameter},
    };
    for (const Row& row : rows) {
        Reply reply = CallDevice(*machine, "\\\\.\\PhysicalDrive0", kPassThrough, row.in, row.outSize);
        EXPECT_EQ(reply.result, row.result) << row.what;
    }
    // The block and the sizes are those of the accepted row; only the access of the handle
    // differs.
    Reply readOnly = CallDevice(*machine, "\\\\.\\PhysicalDrive0", kPassThrough, good, 100, kGenericRead);
    EXPECT_EQ(readOnly.result, status::kAccessDenied) << "the pass-through needs read and write access";
}

TEST(ScsiDevice, DataOutTakesTheBytesBehindTheBlockAndLogsItsDirection)
{
    auto machine = MachineFor(kDeviceMachine);
    ASSERT_TRUE(machine);
    ByteVector in = PassThroughBlock({{0xC2, 0x10, 0, 0, 12, 0}, 0, 12});
    // Fills the gap between the 44-byte block and the data offset 64, so that the twelve bytes
    // pushed next land where the block says they are: 64 + 12 = 76 bytes of input.
    in.resize(64, 0);
    for (uint8_t i = 0; i < 12; ++i) in.push_back(i);
    // The output needs no room for the data here, since it goes to the device; 64 bytes hold the
    // block and the sense area.
    Reply reply = CallDevice(*machine, "\\\\.\\PhysicalDrive0", kPassThrough, in, 64);
    ASSERT_EQ(reply.result, status::kOk);
    EXPECT_EQ(reply.out[2], 2) << "a vendor command this device does not know";
    EXPECT_EQ(GetLe32(reply.out, 12), 0u) << "nothing was taken";
    // Length 0 with DataIn 0 is logged as no direction at all, not as data out. With neither data
    // nor sense to give back, the returned size is the bare block of 44 bytes.
    Reply none =
        CallDevice(*machine, "\\\\.\\PhysicalDrive0", kPassThrough, PassThroughBlock({kDeviceTestUnitReady, 0, 0}), 64);
    EXPECT_EQ(none.result, status::kOk);
    EXPECT_EQ(none.returned, 44u);

    std::vector<Request> controls = RequestsOf(*machine, Operation::Control);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].direction, DataDirection::Out);
    EXPECT_EQ(controls[0].command, (ByteVector{0xC2, 0x10, 0, 0, 12, 0}));
    EXPECT_EQ(controls[0].input.size(), 76u);
    EXPECT_EQ(controls[1].direction, DataDirection::None);
}

// A fault without an opcode count limit acts for good, and one with times is used up after that
// many matching commands. Each fault counts by itself: the BUSY between two READ CAPACITY commands
// does not use up a turn of theirs. An opcode may be a hexadecimal string or a number, and asc 36
// in the description is 0x24.
TEST(ScsiDevice, FaultsApplyByOpcodeAndTimes)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 100, "faults": [
            {"opcode": "0x25", "status": 2, "sense": {"key": 5, "asc": 36}, "times": 2},
            {"opcode": 0, "busy": true, "times": 1},
            {"opcode": "0x12", "hostError": 1117}]}]}]}]})");
    ASSERT_TRUE(machine);
    struct Row {
        ByteVector cdb;
        Status result;
        uint8_t status;
        ByteVector sense;
    } rows[] = {
        {kDeviceReadCapacity, status::kOk, 2, FixedSense(5, 36)},
        {kDeviceTestUnitReady, status::kOk, 8, {}}, // BUSY, no sense
        {kDeviceReadCapacity, status::kOk, 2, FixedSense(5, 36)},
        {kDeviceReadCapacity, status::kOk, 0, {}}, // the fault's two times are used up
        {kDeviceTestUnitReady, status::kOk, 0, {}},
        {Inquiry(36), status::kIoDevice, 0, {}}, // always
        {Inquiry(36), status::kIoDevice, 0, {}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // READ CAPACITY gets its 8 bytes of room and the others 36; TEST UNIT READY simply leaves
        // its room unused.
        Reply reply = Send(*machine, "\\\\.\\PhysicalDrive0", {row.cdb, 1, row.cdb[0] == 0x25 ? 8u : 36u});
        EXPECT_EQ(reply.result, row.result) << "command " << i;
        // A host error means the device gave no answer, so there is no status or sense to compare.
        if (!reply.result.Ok()) continue;
        EXPECT_EQ(reply.out[2], row.status) << "command " << i;
        EXPECT_EQ(DeviceSenseOf(reply), row.sense) << "command " << i;
    }
}

// A fault with after lets that many matching commands pass before it acts. The last fault names no
// opcode and so counts every command: six go by, the seventh would be its first, but the earlier
// BUSY fault answers that one, and the eighth and ninth get the host error. The second fault gives
// sense without a status, and the answer is a CHECK CONDITION.
TEST(ScsiDevice, FaultsLetTheirFirstMatchingCommandsGoBy)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 100, "faults": [
            {"opcode": 0, "after": 1, "busy": true},
            {"opcode": "0x25", "after": 2, "times": 1, "sense": {"key": 4, "asc": 68}},
            {"after": 6, "hostError": 1117}]}]}]}]})");
    ASSERT_TRUE(machine);
    struct Row {
        ByteVector cdb;
        Status result;
        uint8_t status;
        ByteVector sense;
    } rows[] = {
        {kDeviceTestUnitReady, status::kOk, 0, {}},                 // the first TEST UNIT READY goes by
        {kDeviceTestUnitReady, status::kOk, 8, {}},                 // then BUSY, with no end
        {kDeviceReadCapacity, status::kOk, 0, {}},                  // other commands do not count for it
        {kDeviceReadCapacity, status::kOk, 0, {}},                  //
        {kDeviceReadCapacity, status::kOk, 2, FixedSense(4, 0x44)}, // the third READ CAPACITY, once
        {kDeviceReadCapacity, status::kOk, 0, {}},                  //
        {kDeviceTestUnitReady, status::kOk, 8, {}}, // the seventh command: the first fault of the list still wins
        {Inquiry(36), status::kIoDevice, 0, {}},    // every command counted for the last fault, whoever answered it
        {kDeviceReadCapacity, status::kIoDevice, 0, {}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        Reply reply = Send(*machine, "\\\\.\\PhysicalDrive0", {row.cdb, 1, row.cdb[0] == 0x25 ? 8u : 36u});
        EXPECT_EQ(reply.result, row.result) << "command " << i;
        if (!reply.result.Ok()) continue;
        EXPECT_EQ(reply.out[2], row.status) << "command " << i;
        EXPECT_EQ(DeviceSenseOf(reply), row.sense) << "command " << i;
    }
}

// A short transfer: the device runs the command with the first N bytes of its
// data out (or room for N bytes of data in) and answers GOOD, and the port
// driver writes the bytes moved into DataTransferLength (bytes 12-15). A
// download segment cut short is not received: the next segment is out of
// order, and no image is assembled.
TEST(ScsiDevice, AShortTransferAnswersGoodAndDataTransferLengthTellsTheBytesMoved)
{
    // The image of 1024 bytes takes two segments of 512. The WRITE BUFFER and INQUIRY faults act
    // once, so sending the same command again shows the normal answer.
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "vendor": "SEAGATE", "inquiryLength": 36, "capacityBlocks": 100,
         "firmware": {"imageBytes": 1024},
         "faults": [{"opcode": "0x3B", "times": 1, "shortTransfer": 100},
                    {"opcode": "0x12", "times": 1, "shortTransfer": 8},
                    {"opcode": "0x15", "shortTransfer": 0}]}]}]}]})");
    ASSERT_TRUE(machine);
    // The two halves have different fill bytes, so a segment can be told from the other by its
    // content.
    const ByteVector first(512, 0x11);
    const ByteVector second(512, 0x22);
    const struct Row {
        const char* what;
        ByteVector cdb;
        ByteVector dataOut; // sent when not empty; else room for 36 bytes in
        uint8_t status;
        ByteVector sense;
        const char* transferLength;
    } rows[] = {
        {"segment 1 cut to 100 bytes", testing::WriteBuffer(7, 0, 0, 512), first, 0, {}, "64 00 00 00"},
        {"segment 2: out of order, segment 1 never arrived", testing::WriteBuffer(7, 0, 512, 512), second, 2,
         FixedSense(5, 0x24), "00 00 00 00"},
        {"segment 1 whole", testing::WriteBuffer(7, 0, 0, 512), first, 0, {}, "00 02 00 00"},
        {"INQUIRY of 36 bytes cut to 8", Inquiry(36), {}, 0, {}, "08 00 00 00"},
        {"INQUIRY of 36 bytes whole", Inquiry(36), {}, 0, {}, "24 00 00 00"},
        {"MODE SELECT(6) of a header cut to nothing", {0x15, 0x10, 0, 0, 4, 0}, {0, 0, 0, 0}, 0, {}, "00 00 00 00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Reply reply;
        // An empty data out marks a data-in row. The MODE SELECT row therefore has to send its
        // four zero bytes to be treated as data out.
        if (row.dataOut.empty()) {
            reply = Send(*machine, "\\\\.\\PhysicalDrive0", {row.cdb, 1, 36});
        } else {
            ByteVector in = PassThroughBlock({row.cdb, 0, static_cast<uint32_t>(row.dataOut.size())});
            in.resize(64, 0);
            in.insert(in.end(), row.dataOut.begin(), row.dataOut.end());
            reply = CallDevice(*machine, "\\\\.\\PhysicalDrive0", kPassThrough, in, 64);
        }
        ASSERT_EQ(reply.result, status::kOk);
        EXPECT_EQ(reply.out[2], row.status);
        EXPECT_EQ(DeviceSenseOf(reply), row.sense);
        // The count is little-endian: 64 00 00 00 is 100 bytes, 00 02 00 00 is 512 and 24 00 00 00
        // is 36. This number is the only sign of a short transfer, because the status is GOOD
        // either way.
        EXPECT_EQ(Hex(reply.out.data() + 12, 4), row.transferLength);
    }
    std::vector<uint8_t> image;
    // The second segment was refused and is not sent again after the first arrived whole, so half
    // of the image is still absent.
    EXPECT_FALSE(machine->AssembledImage(0, 0, 0, 0, &image)) << "only segment 1 arrived whole";
}

// The limit of two commands belongs to the device and not to a handle: one command through
// PhysicalDrive0 and one through the port use it up. From the third on, both ways end in a
// semaphore timeout, a failure of the host call with no SCSI status.
TEST(ScsiDevice, VanishedDeviceNoLongerAnswers)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 100, "vanishAfter": 2}]}]}]})");
    ASSERT_TRUE(machine);
    const Status semaphoreTimeout = status::kSemTimeout;
    EXPECT_EQ(Send(*machine, "\\\\.\\PhysicalDrive0", {kDeviceTestUnitReady, 1, 0}).result, status::kOk);
    EXPECT_EQ(Send(*machine, "\\\\.\\SCSI0:", {kDeviceTestUnitReady, 1, 0}).result, status::kOk);
    EXPECT_EQ(Send(*machine, "\\\\.\\PhysicalDrive0", {kDeviceTestUnitReady, 1, 0}).result, semaphoreTimeout);
    EXPECT_EQ(Send(*machine, "\\\\.\\SCSI0:", {Inquiry(36), 1, 36}).result, semaphoreTimeout);
    // This control code is not a pass-through, yet it fails too, because the answer has to come
    // from the device.
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", 0x70000, {}, 24).result, semaphoreTimeout)
        << "the geometry needs the device too";
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", 0x41018, {}, 8).result, status::kOk)
        << "the port driver still knows its address";
}

// Here the loss depends on a certain command and not on a plain count. TEST UNIT READY is still
// answered after the first READ CAPACITY, which shows that only the second one triggers it.
TEST(ScsiDevice, AVanishFaultTakesTheDeviceAwayAtItsCommand)
{
    // Gone at the second READ CAPACITY: that command does nothing, and no
    // command is answered after it.
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 100,
         "faults": [{"opcode": "0x25", "after": 1, "vanish": true}]}]}]}]})");
    ASSERT_TRUE(machine);
    const Status semaphoreTimeout = status::kSemTimeout;
    EXPECT_EQ(Send(*machine, "\\\\.\\PhysicalDrive0", {kDeviceTestUnitReady, 1, 0}).result, status::kOk);
    EXPECT_EQ(Send(*machine, "\\\\.\\PhysicalDrive0", {kDeviceReadCapacity, 1, 8}).result, status::kOk);
    EXPECT_EQ(Send(*machine, "\\\\.\\PhysicalDrive0", {kDeviceTestUnitReady, 1, 0}).result, status::kOk);
    // The command that sets off the fault is itself lost: it times out and does not get a last
    // answer.
    EXPECT_EQ(Send(*machine, "\\\\.\\PhysicalDrive0", {kDeviceReadCapacity, 1, 8}).result, semaphoreTimeout);
    // The fault names only opcode 0x25, but once the device is gone every later command fails,
    // whatever its opcode or handle.
    EXPECT_EQ(Send(*machine, "\\\\.\\SCSI0:", {kDeviceTestUnitReady, 1, 0}).result, semaphoreTimeout);
    EXPECT_EQ(Send(*machine, "\\\\.\\SCSI0:", {Inquiry(36), 1, 36}).result, semaphoreTimeout);
}

} // namespace
} // namespace veldrane::sim
