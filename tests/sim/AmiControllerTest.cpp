// The simulated AMI controller over literal requests of IOCTL_SCSI_MINIPORT:
// the pass-through to its disks with data at a bus address, its
// configuration commands in both interfaces, the requests it refuses, its
// faults, and what its description may not say.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "sim/CommandSteps.h"
#include "sim/DeviceTestCalls.h"
#include "sim/RequestText.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::GetLe32;
using testing::PutLe32;
using testing::Sense;
using ::veldrane::testing::BytesFromHex;
using ::veldrane::testing::Hex;
using ::veldrane::testing::MachineFor;

constexpr uint32_t kAmiMiniport = 0x4D008;

// Port 0: a controller with a disk at channel 1 target 2 (1000 blocks) and
// the faults given; one logical drive the host sees as its disk 0.
std::string Controller(const std::string& fields)
{
    // The extra fields go in right behind the members array, inside the controller object, so the
    // argument is either empty or starts with a comma. The text after it closes the controller,
    // the port, the ports array and the whole description.
    return R"({"ports": [{"driver": "mraid35x", "buses": [{"devices": [{"target": 0, "type": "disk"}]}, {}],
      "controller": {"family": "ami", "members": [{"channel": 1, "target": 2, "type": "disk", "vendor": "VENDOR",
        "product": "PRODUCT", "revision": "A001", "inquiryLength": 36, "capacityBlocks": 1000}])" +
           fields + "}}]}";
}

// A pass-through of command 03h as bytes 0-95: header length 28, time-out
// FFFFFFFFh, the control code (0 data in, 1 data out), the length behind the
// header; status AAh, flags 08h, channel, target, the block and its length,
// sense room 32, the data length. The data address is set by Call.
ByteVector PassThrough(uint32_t control, uint8_t channel, uint8_t target, const char* cdb, uint32_t dataLength,
                       uint32_t size)
{
    // The size is that of the whole buffer, header included, and must be at least 28 or the length
    // at byte 24 wraps. With 36 bytes of data it is 96 + 36 = 132, which puts 104 in that field.
    ByteVector request(96, 0);
    request[0] = 28;
    PutLe32(request, 12, 0xFFFFFFFFu);
    PutLe32(request, 16, control);
    PutLe32(request, 24, size - 28);
    request[28] = 0x03;
    // The status starts as AAh so that a test can tell a status the controller wrote from one it
    // left alone.
    request[29] = 0xAA;
    request[36] = 0x08;
    request[38] = channel;
    request[39] = target;
    const ByteVector block = BytesFromHex(cdb);
    std::copy(block.begin(), block.end(), request.begin() + 42);
    // Set after the copy: ten bytes fill 42-51, and the last byte of an 11-byte block lands on
    // byte 52, which must hold the length.
    request[52] = static_cast<uint8_t>(block.size());
    request[53] = 32;
    PutLe32(request, 92, dataLength);
    return request;
}

struct AmiAnswer {
    Status result;
    uint32_t returned = 0;
    ByteVector out; // the output buffer after the call, EEh where nothing was written
};

// One call on the port with separate buffers: the input (resized to size,
// the data behind the request) and an output of size bytes. The data address
// (bytes 88-91) is the bus address of byte 96 of the buffer the data travels
// in, unless the request already names one.
AmiAnswer Call(Machine& machine, ByteVector in, uint32_t size)
{
    // Grows a bare request with zeros for the data area, and also cuts it when the size is
    // smaller, as the 95-byte row of RequestsItDoesNotTake needs.
    in.resize(size, 0);
    AmiAnswer answer;
    answer.out.assign(size, 0xEE);
    // The size is tested first because the command and the address are then read from the buffer.
    // Configuration commands are left alone, and a non-zero address stays, which lets a test send
    // one that nothing maps.
    if (size >= 96 && in[28] == 0x03 && GetLe32(in, 88) == 0) {
        uint8_t* data = GetLe32(in, 16) == 0 ? answer.out.data() : in.data();
        // Neither vector may be resized after this, since the bus address stands for a place
        // inside its storage.
        PutLe32(in, 88, machine.ToBusAddress(data + 96));
    }
    Machine::Handle handle = 0;
    // Opening and closing inside each call leaves three requests in the machine's log, so tests
    // find the control request at log[1]. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(machine.OpenPath("\\\\.\\SCSI0:", kGenericRead | kGenericWrite, 3, kOpenExisting, &handle, nullptr),
              status::kOk);
    answer.result = machine.Control(handle, kAmiMiniport, in.data(), size, answer.out.data(), size, &answer.returned);
    EXPECT_EQ(machine.ClosePath(handle), status::kOk);
    return answer;
}

ByteVector Slice(const ByteVector& bytes, size_t at, size_t count)
{
    return ByteVector(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

TEST(AmiController, PassThroughReachesTheDiskAtItsAddress)
{
    auto machine = MachineFor(Controller(""));
    ASSERT_TRUE(machine);
    const ByteVector inquiry = {0x00, 0x00, 0x02, 0x02, 31,  0,   0,   0,   'V', 'E', 'N', 'D',
                                'O',  'R',  ' ',  ' ',  'P', 'R', 'O', 'D', 'U', 'C', 'T', ' ',
                                ' ',  ' ',  ' ',  ' ',  ' ', ' ', ' ', ' ', 'A', '0', '0', '1'};
    // The READ(6) row asks for block 03E8h = 1000, the first one past a disk of 1000 blocks
    // (0-999), and expects sense key 5 with ASC 21h. The last two rows, a missing disk and a block
    // longer than the ten bytes a request holds, expect a status without sense. The call itself
    // succeeds in all four; only the status byte tells them apart.
    const struct Case {
        const char* what;
        uint8_t channel, target;
        const char* cdb;
        uint32_t dataLength;
        uint8_t status;
        ByteVector sense;
        ByteVector data;
    } cases[] = {
        {"INQUIRY", 1, 2, "12 00 00 00 24 00", 36, 0x00, {}, inquiry},
        {"READ(6) past the end", 1, 2, "08 00 03 E8 01 00", 512, 0x02, Sense(5, 0x21), {}},
        {"no disk at channel 0 target 2", 0, 2, "12 00 00 00 24 00", 36, 0xF0, {}, {}},
        {"a block of 11 bytes", 1, 2, "00 00 00 00 00 00 00 00 00 00 00", 0, 0x01, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t size = 96 + c.dataLength;
        ByteVector request = PassThrough(0, c.channel, c.target, c.cdb, c.dataLength, size);
        if (BytesFromHex(c.cdb).size() > 10) request[52] = 11;
        machine->ClearLog();
        const AmiAnswer answer = Call(*machine, request, size);
        ASSERT_EQ(answer.result, status::kOk);
        EXPECT_EQ(answer.returned, size);
        EXPECT_EQ(answer.out[29], c.status);
        // Byte 53 went in as 32, the room for sense, and comes back as the length of the sense, so
        // an empty expectation also checks that it is 0.
        EXPECT_EQ(Hex(Slice(answer.out, 54, answer.out[53])), Hex(c.sense));
        EXPECT_EQ(Hex(Slice(answer.out, 96, c.data.size())), Hex(c.data));
        // The rest of the request comes back as it went.
        EXPECT_EQ(Hex(Slice(answer.out, 30, 23)), Hex(Slice(request, 30, 23)));
        // For data in, the data length stays as requested even when the disk refused the command:
        // the READ(6) row still shows 512.
        EXPECT_EQ(Hex(Slice(answer.out, 92, 4)), Hex(Slice(request, 92, 4)));
    }
    // The log keeps the block and the data's direction.
    machine->ClearLog();
    static_cast<void>(Call(*machine, PassThrough(0, 1, 2, "12 00 00 00 24 00", 36, 132), 132));
    const std::vector<Request> log = machine->Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(Hex(log[1].command), "12 00 00 00 24 00");
    EXPECT_EQ(log[1].direction, DataDirection::In);
}

TEST(AmiController, DataOutTravelsFromItsBusAddress)
{
    auto machine = MachineFor(Controller(""));
    ASSERT_TRUE(machine);
    // MODE SELECT(6) of a parameter list of 12 bytes: the disk reads the list
    // from the input behind the request.
    const ByteVector list = BytesFromHex("00 00 00 00 01 0A 80 08 00 00 00 00");
    ByteVector request = PassThrough(1, 1, 2, "15 10 00 00 0C 00", 12, 108);
    // The list goes to byte 96, where Call points the data address for control code 1; 96 + 12
    // gives the size of 108.
    request.insert(request.end(), list.begin(), list.end());
    ASSERT_EQ(Call(*machine, request, 108).result, status::kOk);
    const std::vector<Request> log = machine->Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].direction, DataDirection::Out);
    EXPECT_EQ(Hex(DataSent(log[1])), Hex(list));
    // The log file's line gives the data's length and its CRC-32.
    EXPECT_EQ(DescribeRequest(log[1]), R"(control path="\\.\SCSI0:" code=0x4D008 cdb=[15 10 00 00 0C 00] )"
                                       "direction=out transfer=12 data-crc32=3DCFC6A6 result=0");
}

// The data length of a data-out pass-through (bytes 92-95) comes back as the
// bytes the disk took: 2 of the 4-byte MODE SELECT(6) header after a short
// transfer that the disk answers GOOD, then all 4; none for a command it
// refused.
TEST(AmiController, DataOutLengthComesBackAsTheBytesTheDiskTook)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "mraid35x", "buses": [{}, {}],
      "controller": {"family": "ami", "members": [)" +
                              testing::kShortTransferMember + "]}}]}");
    ASSERT_TRUE(machine);
    const struct Row {
        const char* what;
        const char* cdb;
        uint8_t status;
        const char* dataLength;
    } rows[] = {
        {"MODE SELECT(6) cut to 2 bytes", "15 10 00 00 04 00", 0x00, "02 00 00 00"},
        {"MODE SELECT(6) whole", "15 10 00 00 04 00", 0x00, "04 00 00 00"},
        {"WRITE BUFFER to a disk without firmware", "3B 05 00 00 00 00 00 00 04 00", 0x02, "00 00 00 00"},
    };
    // One machine serves all rows, and their order counts: the first two send the same request,
    // and only the first meets the short transfer.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The four data bytes are the zeros Call adds when it grows the request from 96 to 100
        // bytes.
        const AmiAnswer answer = Call(*machine, PassThrough(1, 1, 2, row.cdb, 4, 100), 100);
        ASSERT_EQ(answer.result, status::kOk);
        EXPECT_EQ(answer.out[29], row.status);
        EXPECT_EQ(Hex(Slice(answer.out, 92, 4)), row.dataLength);
    }
}

TEST(AmiController, RequestsItDoesNotTake)
{
    auto machine = MachineFor(Controller(""));
    ASSERT_TRUE(machine);
    // The rows start from this request and go just past a limit where there is one. Its length
    // field holds 132 - 28 = 104, so 105 is refused; its 96 + 36 bytes fill the output of 132, so
    // 37 data bytes do not fit.
    const ByteVector good = PassThrough(0, 1, 2, "12 00 00 00 24 00", 36, 132);
    struct Row {
        const char* what;
        ByteVector request;
        uint32_t size;
        Status result;
    } rows[] = {
        {"a header of 27 bytes",
         [&] {
             ByteVector r = good;
             r[0] = 27;
             return r;
         }(),
         132, status::kInvalidParameter},
        {"a length beyond the buffer",
         [&] {
             ByteVector r = good;
             PutLe32(r, 24, 105);
             return r;
         }(),
         132, status::kInvalidParameter},
        {"shorter than a pass-through", good, 95, status::kInvalidParameter},
        {"data beyond the output",
         [&] {
             ByteVector r = good;
             PutLe32(r, 92, 37);
             return r;
         }(),
         132, status::kInvalidParameter},
        {"a data address nothing maps",
         [&] {
             ByteVector r = good;
             PutLe32(r, 88, 0x1234);
             return r;
         }(),
         132, status::kInvalidParameter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const AmiAnswer answer = Call(*machine, row.request, row.size);
        EXPECT_EQ(answer.result, row.result);
        // A refused request fails the call itself, unlike a disk error, and reports no bytes.
        EXPECT_EQ(answer.returned, 0u);
    }
}

// A configuration command: 36 bytes, command at 28, status AAh, sub-command.
ByteVector ConfigCommand(uint8_t command, uint8_t subCommand, uint32_t size)
{
    // The size only sets the length field here; Call grows the buffer to it, and the reply is
    // looked for from byte 36 on.
    ByteVector request(36, 0);
    request[0] = 28;
    PutLe32(request, 12, 0xFFFFFFFFu);
    PutLe32(request, 24, size - 28);
    request[28] = command;
    request[29] = 0xAA;
    request[30] = subCommand;
    return request;
}

TEST(AmiController, ConfigurationCommandsOfEachInterface)
{
    // These values come back in the expected replies: 32 MB as 20h, the version bytes as given,
    // 1000 blocks as E8 03 00 00. The drives differ by interface: channel 1 target 2 is 01 02 in
    // the basic configuration and 00 12 in the extended one, where channel and target share a
    // byte.
    const std::string drives = R"(, "memoryMB": 32, "firmwareHex": "31 32 43 44", "biosHex": "01 02 03 04",
        "logicalDrives": [{"raidLevel": 1, "state": "degraded", "spans": [{"blocks": 1000, "drives": [
          {"channel": 1, "target": 2}, {"channel": 2, "target": 3}]}]}])";
    struct Row {
        const char* what;
        const char* interface;
        uint8_t command, subCommand;
        uint8_t status;
        const char* reply;
    } rows[] = {
        {"extended identification", "extended", 0xA1, 0x0E, 0,
         "00 00 00 00 00 00 00 00 31 32 43 44 00 00 00 00 00 00 00 00 00 00 00 00 01 02 03 04 00 00 00 00 "
         "00 00 00 00 00 00 00 00 51 75 6F 72 76 65 6C 20 31 36 30 30 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "20 00 40 06"},
        {"basic identification", "basic", 0x05, 0, 0, "00 00 00 00 31 32 43 44 00 00 00 20 00 01 02 03 04"},
        {"basic configuration", "basic", 0x07, 0, 0,
         "01 00 00 00 01 01 00 00 01 00 00 02 00 00 00 00 E8 03 00 00 01 02 02 03"},
        {"extended configuration", "extended", 0xA1, 0x04, 0,
         "01 00 00 00 01 01 00 00 01 00 00 02 00 00 00 00 E8 03 00 00 00 12 00 23"},
        {"A1h of a basic controller", "basic", 0xA1, 0x0E, 0x01, ""},
        {"an unknown sub-command", "extended", 0xA1, 0x05, 0x01, ""},
        {"an unknown command", "extended", 0x99, 0, 0x01, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string fields = R"(, "interface": ")" + std::string(row.interface) + R"(")" + drives;
        auto machine = MachineFor(Controller(fields));
        ASSERT_TRUE(machine);
        const uint32_t size = 36 + 25600;
        const AmiAnswer answer = Call(*machine, ConfigCommand(row.command, row.subCommand, size), size);
        ASSERT_EQ(answer.result, status::kOk);
        EXPECT_EQ(answer.out[29], row.status);
        const ByteVector reply = BytesFromHex(row.reply);
        // Guards the subtraction on the next line, which would wrap for a count below 36.
        ASSERT_GE(answer.returned, 36u);
        // Only as many bytes as the row lists are compared, but a shorter reply still fails
        // because the expected text is then the longer one.
        const ByteVector head = Slice(answer.out, 36, answer.returned - 36);
        // The records are shown as far as their first drives.
        EXPECT_EQ(Hex(Slice(head, 0, std::min(head.size(), reply.size()))), Hex(reply));
        // An empty expected reply matches whatever followed, so for a refused command this is the
        // check that nothing came behind the 36 bytes.
        if (row.status != 0) {
            EXPECT_EQ(answer.returned, 36u);
        }
    }
}

TEST(AmiController, Faults)
{
    // The rows hold references to these two requests, so they must outlive the table.
    const ByteVector inquiry = PassThrough(0, 1, 2, "12 00 00 00 24 00", 36, 132);
    const ByteVector identify = ConfigCommand(0xA1, 0x0E, 25636);
    // For a pass-through replyBytes counts from the start of the buffer (20 gives 20 returned),
    // for an identification from behind the first 36 bytes (10 gives 46). A status of EEh means
    // byte 29 of the output was not written, AAh that the request's own byte came back. The last
    // row sets a fault for another request, so the identification keeps its normal 36 + 132 bytes.
    struct Row {
        const char* fault;
        const ByteVector& request;
        Status result;
        uint32_t returned;
        uint8_t status;       // byte 29 of the output
        int senseLength = -1; // byte 53 when not -1
    } rows[] = {
        {R"({"request": "passThrough", "statusUnwritten": true})", inquiry, status::kOk, 132, 0xAA, 32},
        {R"({"request": "passThrough", "status": 8})", inquiry, status::kOk, 132, 0x08, 0},
        {R"({"request": "passThrough", "senseLength": 200})", inquiry, status::kOk, 132, 0x00, 200},
        {R"({"request": "passThrough", "replyBytes": 20})", inquiry, status::kOk, 20, 0xEE},
        {R"({"request": "passThrough", "hostError": 31})", inquiry, status::kGenFailure, 0, 0xEE},
        {R"({"request": "identifyExtended", "status": 2})", identify, status::kOk, 36, 0x02},
        {R"({"request": "identifyExtended", "statusUnwritten": true})", identify, status::kOk, 25636, 0xAA},
        {R"({"request": "identifyExtended", "replyBytes": 10})", identify, status::kOk, 46, 0x00},
        {R"({"request": "configuration", "status": 2})", identify, status::kOk, 36 + 132, 0x00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        auto machine = MachineFor(Controller(std::string(R"(, "faults": [)") + row.fault + "]"));
        ASSERT_TRUE(machine);
        // This has to match the size each request was built with, because the length field at byte
        // 24 was worked out from it.
        const auto size = static_cast<uint32_t>(row.request[0] == 28 && row.request[28] == 3 ? 132 : 25636);
        const AmiAnswer answer = Call(*machine, row.request, size);
        EXPECT_EQ(answer.result, row.result);
        EXPECT_EQ(answer.returned, row.returned);
        EXPECT_EQ(answer.out[29], row.status);
        // Rows that leave the default of -1 do not look at byte 53. The row with 200 claims more
        // sense than the 32 bytes of room, and that count comes back as it is.
        if (row.senseLength >= 0) {
            EXPECT_EQ(answer.out[53], row.senseLength);
        }
    }
}

TEST(AmiController, DescriptionRefusals)
{
    // Each row is a fragment for Controller that makes the description invalid, with part of the
    // message expected. Limits are passed by one: 256 where 255 is the highest, nine drives where
    // a span has at most 8, channel 16 where 15 is the last.
    struct Row {
        const char* fields;
        const char* message;
    } rows[] = {
        {R"(, "interface": "basic", "productName": "X")", "the basic identification has no such field"},
        {R"(, "interface": "basic", "memoryMB": 256)", "the basic identification holds 0..255"},
        {R"(, "firmwareHex": "01 02 03")", "four version bytes"},
        {R"(, "identificationHex": "00", "memoryMB": 1)", "already gives the whole reply"},
        {R"(, "logicalDrives": [{"raidLevel": 0, "spans": [{"drives": [{"channel": 0, "target": 1}]},
             {"drives": [{"channel": 0, "target": 1}, {"channel": 0, "target": 2}]}]}])",
         "every span has as many drives"},
        {R"(, "interface": "basic", "logicalDrives": [{"raidLevel": 0, "spans": [{"drives": [
             {"channel": 0, "target": 0}, {"channel": 0, "target": 1}, {"channel": 0, "target": 2},
             {"channel": 0, "target": 3}, {"channel": 0, "target": 4}, {"channel": 0, "target": 5},
             {"channel": 0, "target": 6}, {"channel": 0, "target": 7}, {"channel": 0, "target": 8}]}]}])",
         "a span has 1 to 8 drives"},
        {R"(, "logicalDrives": [{"raidLevel": 0, "spans": [{"drives": [{"channel": 16, "target": 1}]}]}])", "0..15"},
        {R"(, "faults": [{"request": "identify", "senseLength": 3}])", "only the pass-through returns sense"},
        {R"(, "faults": [{"request": "identify", "status": 3, "hostError": 5}])", "give one of"},
        {R"(, "faults": [{"request": "identify", "status": 3}, {"request": "identify", "replyBytes": 5}])",
         "this request already has a fault"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fields);
        std::string error;
        // FromJson is called directly because the test needs the error text as well as the
        // failure.
        EXPECT_FALSE(Machine::FromJson(Controller(row.fields), "ami", &error));
        // Matching part of the text keeps a row from passing on some other error in its
        // description.
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}

} // namespace
} // namespace veldrane::sim
