// The fiber-channel disk array behind a port of family fiber: its queries
// (vendor command 20h), vendor commands read whole whatever CdbLength says, a
// port path that does not open, and what the description reader refuses.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "sim/FiberCalls.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::Answer;
using testing::ByteVector;
using testing::ExpectSense;
using testing::Head;
using testing::Hex;
using testing::InquiryWith;
using testing::kMachine;
using testing::kPort;
using testing::PutLe32;
using testing::Send;
using testing::Sense;
using testing::Vendor;
using ::veldrane::testing::MachineFor;

// The identification reply of kMachine's array, laid out by hand: model code
// 01020304h, firmware 3.12, 128 MB, 128 bytes in all.
ByteVector Identification()
{
    ByteVector reply(128, 0);
    // The machine description gives the model code in decimal, 16909060, which is 01020304h; the
    // reply stores it low byte first, as 04 03 02 01.
    PutLe32(reply, 0, 0x01020304);
    reply[4] = 3;
    reply[5] = 12;
    // The memory size is in bytes here: 128 << 20 is 08000000h. The reader's limit of 4095 MB
    // keeps this value within 32 bits, as 4096 << 20 would be 2^32.
    PutLe32(reply, 24, 128u << 20);
    return reply;
}

// The logical drive table of kMachine's array: a header of 12 bytes with the
// drive count at 8, then 420 bytes a drive; a group at 4 + g * 52 of its
// record, a member at 4 + m * 12 of its group. A member without "blocks" shows
// the capacity of its disk.
ByteVector DriveTable()
{
    // The fixed strides match the limits the reader enforces: a group is 4 + 4 * 12 = 52 bytes for
    // up to 4 members, and a drive 4 + 8 * 52 = 420 bytes for up to 8 groups. Unused places stay
    // zero. With two drives the table is 12 + 2 * 420 = 852 bytes.
    ByteVector table(12 + 2 * 420, 0);
    table[8] = 2;
    // The offset at counts from the start of the whole table, not of the record. Bytes 2 to 7 of a
    // member stay zero.
    auto member = [&table](size_t at, uint8_t channel, uint8_t target, uint32_t blocks) {
        table[at] = channel;
        table[at + 1] = target;
        PutLe32(table, at + 8, blocks);
    };
    const size_t first = 12;
    table[first] = 0x03; // online
    table[first + 1] = 5;
    table[first + 2] = 1;
    table[first + 4] = 3;
    member(first + 8, 0, 0, 1000);
    member(first + 20, 1, 2, 3000);
    member(first + 32, 1, 5, 5000);
    const size_t second = 12 + 420;
    table[second] = 0x05;
    table[second + 1] = 6;
    table[second + 2] = 2;
    table[second + 4] = 2;
    member(second + 8, 1, 2, 3000);
    member(second + 20, 0, 0, 1000);
    table[second + 4 + 52] = 2;
    // Neither a disk nor "blocks" gives this member a size, so it shows 0. The next one has a disk
    // of 1000 blocks, but the 70000 given for it wins; that is 11170h, so the row also shows that
    // the field is wider than 16 bits.
    member(second + 8 + 52, 1, 5, 0);
    member(second + 20 + 52, 0, 0, 70000);
    return table;
}

// Byte 2 selects the query, 1Ch or 61h, and bytes 7 and 8 hold the allocation length, high byte
// first: 14 00 is 1400h, or 5120. That is enough for a full table of 12 drives, 12 + 12 * 420 =
// 5052 bytes.
const char* const kIdentify = "20 00 1C 00 00 00 00 14 00 00 00 00 00 00 00 00"; // allocation 5120
const char* const kDriveTable = "20 00 61 00 00 00 00 14 00 00 00 00 00 00 00 00";

TEST(FiberArray, QueriesAnswerTheIdentificationAndTheDriveTable)
{
    // A reply is cut to the smallest of its own size, the allocation length and the room of the
    // pass-through. The rows let each of them decide: 128 bytes of identification in full, 16 by
    // allocation, 20 by room, and 300 (01 2C) of the table's 852 by allocation again.
    const struct Case {
        const char* cdb;
        uint32_t dataIn; // the room the pass-through gives
        ByteVector sense;
        ByteVector data;
    } cases[] = {
        {kIdentify, 5120, {}, Identification()},
        {"20 00 1C 00 00 00 00 00 10 00 00 00 00 00 00 00", 5120, {}, Head(Identification(), 16)},
        {kIdentify, 20, {}, Head(Identification(), 20)},
        {kDriveTable, 5120, {}, DriveTable()},
        {"20 00 61 00 00 00 00 01 2C 00 00 00 00 00 00 00", 5120, {}, Head(DriveTable(), 300)},
        {"20 00 30 00 00 00 00 14 00 00 00 00 00 00 00 00", 5120, Sense(5, 0x24), {}}, // an unknown query
    };
    auto machine = MachineFor(kMachine);
    ASSERT_TRUE(machine);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cdb) + ", room " + std::to_string(c.dataIn));
        const Answer answer = Send(*machine, {Vendor(c.cdb), {}, c.dataIn});
        ASSERT_EQ(answer.result, status::kOk);
        ExpectSense(answer, c.sense);
        // Send cuts data to the room it gave, so a DataTransferLength above that room would go
        // unseen without this check.
        EXPECT_EQ(answer.moved, c.data.size()) << "DataTransferLength says how much came";
        EXPECT_EQ(Hex(answer.data), Hex(c.data));
    }
}

TEST(FiberArray, QueryFaultsAndRawRepliesAnswerInstead)
{
    const std::string refusing = R"({"ports": [{"controller": {"family": "fiber", "queryFaults": [
        {"query": "identification", "sense": {"key": 4, "asc": 68}},
        {"query": "driveTable", "replyBytes": 10}]}}]})";
    // The drive table has both given bytes and a busy fault, and the fault is expected to win. The
    // identification has no fault and comes back as its 3 given bytes.
    const std::string raw = R"({"ports": [{"controller": {"family": "fiber", "identificationHex": "AA BB CC",
        "driveTableHex": "00 00 00 00 00 00 00 00 C8 00 00 00", "queryFaults": [{"query": "driveTable", "busy": true}]}}]})";
    const std::string failing = R"({"ports": [{"controller": {"family": "fiber",
        "queryFaults": [{"query": "identification", "hostError": 31}]}}]})";
    const struct Case {
        const std::string& machine;
        const char* cdb;
        Status result;
        uint8_t status;
        ByteVector sense;
        ByteVector data;
    } cases[] = {
        {refusing, kIdentify, status::kOk, 2, Sense(4, 0x44), {}},
        {refusing, kDriveTable, status::kOk, 0, {}, ByteVector(10, 0)}, // 10 bytes of a table without drives
        {raw, kIdentify, status::kOk, 0, {}, Vendor("AA BB CC")},
        {raw, kDriveTable, status::kOk, 8, {}, {}}, // busy, for all its 200 drives
        {failing, kIdentify, status::kGenFailure, 0, {}, {}},
        {failing, kDriveTable, status::kOk, 0, {}, ByteVector(12, 0)}, // no drives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine + " " + c.cdb);
        auto machine = MachineFor(c.machine);
        ASSERT_TRUE(machine);
        const Answer answer = Send(*machine, {Vendor(c.cdb), {}, 5120});
        ASSERT_EQ(answer.result, c.result);
        // When the call itself fails, Send returns before it looks at the reply, so the zero
        // status and the empty sense and data of that row are the defaults of Answer.
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(Hex(answer.sense), Hex(c.sense));
        EXPECT_EQ(Hex(answer.data), Hex(c.data));
    }
}

// The library sends its vendor commands with CdbLength 10 and all 16 bytes in
// the CDB field, to the port (at any address) or to a unit of the array.
TEST(FiberArray, VendorCommandsAreReadWholeWhateverCdbLengthSays)
{
    // Byte 3 names the member, channel in the high half and target in the low: 12h is channel 1
    // target 2, whose revision is B001. Bytes 10 to 15 lie behind CdbLength 10 and byte 12 is not
    // zero, so a command cut to that length would lose part of its content.
    const char* const inquiry12 = "21 00 12 12 00 00 00 00 24 00 00 00 24 00 00 00";
    const char* const ld1 = "\\\\.\\PhysicalDrive1";
    // The same answer is expected on every route, so neither the path nor the address in the
    // pass-through picks the member; the command does.
    const struct Route {
        const char* path;
        uint8_t pathId;
        uint8_t targetId;
        uint8_t cdbLength;
    } routes[] = {
        {kPort, 0, 0, 10}, // as the library sends it
        {kPort, 1, 2, 10}, // at the member's channel and target
        {kPort, 3, 9, 16}, // where no unit is
        {ld1, 0, 0, 6},    {ld1, 0, 0, 1},
    };
    auto machine = MachineFor(kMachine);
    ASSERT_TRUE(machine);
    for (const Route& r : routes) {
        SCOPED_TRACE(std::string(r.path) + " CdbLength " + std::to_string(r.cdbLength));
        const Answer answer = Send(*machine, {Vendor(inquiry12), {}, 36, r.cdbLength, r.path, r.pathId, r.targetId});
        ASSERT_EQ(answer.result, status::kOk);
        EXPECT_EQ(Hex(answer.logged), inquiry12);
        EXPECT_EQ(Hex(answer.data), Hex(InquiryWith("B001")));
    }

    // Every other command is the unit's, as long as CdbLength says.
    const struct Other {
        const char* path;
        uint8_t targetId;
        const char* cdb;
        uint8_t cdbLength;
        Status result;
        uint8_t status;
        const char* logged;
    } others[] = {
        {ld1, 0, "12 00 00 00 24 00", 6, status::kOk, 0, "12 00 00 00 24 00"},
        {kPort, 5, "12 00 00 00 24 00", 6, status::kInvalidParameter, 0, "12 00 00 00 24 00"},        // no unit there
        {"\\\\.\\PhysicalDrive2", 0, kIdentify, 10, status::kOk, 2, "20 00 1C 00 00 00 00 14 00 00"}, // no array
    };
    for (const Other& o : others) {
        SCOPED_TRACE(std::string(o.path) + " " + o.cdb);
        const Answer answer = Send(*machine, {Vendor(o.cdb), {}, 36, o.cdbLength, o.path, 0, o.targetId});
        EXPECT_EQ(Hex(answer.logged), o.logged);
        ASSERT_EQ(answer.result, o.result);
        EXPECT_EQ(answer.status, o.status);
    }
    const Answer unit = Send(*machine, {Vendor("12 00 00 00 24 00"), {}, 36, 6, ld1});
    ASSERT_EQ(unit.data.size(), 36u);
    // Bytes 8 to 35 are the vendor (8), product (16) and revision (4), padded with spaces. They
    // are those of the logical drive, not of a member disk.
    EXPECT_EQ(std::string(unit.data.begin() + 8, unit.data.end()), "VESTAK  LD1             3.12");
}

// A port whose path does not open leaves the library no way to the array;
// one that opens without units of its own takes the vendor commands at the
// members' addresses.
TEST(FiberArray, APortPathThatDoesNotOpen)
{
    // The ports differ in portPath and in the revision of their member, so C001 in the answer
    // below shows that the second port's array replied. Both have one bus without units.
    auto machine = MachineFor(R"({"ports": [
      {"driver": "vestak", "controller": {"family": "fiber", "portPath": false,
       "members": [{"channel": 0, "target": 3, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT",
                    "revision": "A001", "inquiryLength": 36}]}, "buses": [{}]},
      {"driver": "vestak", "controller": {"family": "fiber",
       "members": [{"channel": 0, "target": 3, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT",
                    "revision": "C001", "inquiryLength": 36}]}, "buses": [{}]}]})");
    ASSERT_TRUE(machine);
    Machine::Handle handle = 0;
    EXPECT_EQ(machine->OpenPath(kPort, kGenericRead | kGenericWrite, kShareRead | kShareWrite, kOpenExisting, &handle,
                                nullptr),
              status::kFileNotFound);
    // Byte 3 is 03h, channel 0 target 3. The pass-through carries the same address, and the
    // command gets through although the bus has no unit there.
    const Answer answer =
        Send(*machine, {Vendor("21 00 12 03 00 00 00 00 24 00 00 00 24 00 00 00"), {}, 36, 10, "\\\\.\\SCSI1:", 0, 3});
    ASSERT_EQ(answer.result, status::kOk);
    EXPECT_EQ(Hex(answer.data), Hex(InquiryWith("C001")));
}

TEST(FiberArray, DescriptionsTheReaderRefuses)
{
    // The fragment is placed behind a comma, so it must not be empty. A case for another family
    // spells out its whole JSON, as the last row does.
    auto port = [](const std::string& controller) {
        return R"({"ports": [{"controller": {"family": "fiber", )" + controller + "}}]}";
    };
    const std::string disk = R"("type": "disk")";
    // One drive above the limit of 12. A table of 13 would take 12 + 13 * 420 = 5472 bytes, more
    // than the 5120 that kDriveTable asks for.
    std::string thirteen = R"("logicalDrives": [)";
    for (int i = 0; i < 13; ++i) {
        thirteen += std::string(i == 0 ? "" : ", ") + R"({"raidType": 0, "groups": [[{"channel": 0, "target": 0}]]})";
    }
    thirteen += "]";
    // A message starts with the path of the offending element, its indexes counted from 0. When
    // two entries of one list clash, the later one is named, as with the second member at a taken
    // address or the second fault of a query.
    const struct Case {
        std::string json;
        const char* message;
    } cases[] = {
        {port(R"("model": 2)"), "/ports/0/controller/model: unknown field \"model\""},
        {port(R"("members": [{"channel": 0, "target": 0, "lun": 0, )" + disk + "}]"),
         "/ports/0/controller/members/0/lun: unknown field \"lun\""},
        {port(R"("members": [{"channel": 16, "target": 0, )" + disk + "}]"),
         "/ports/0/controller/members/0/channel: value 16 is out of range 0..15"},
        {port(R"("members": [{"target": 0, )" + disk + "}]"),
         "/ports/0/controller/members/0: missing field \"channel\""},
        {port(R"("members": [{"channel": 1, "target": 2, )" + disk + R"(}, {"channel": 1, "target": 2, )" + disk +
              "}]"),
         "/ports/0/controller/members/1: channel 1 target 2 is taken"},
        {port(R"("memoryMB": 4096)"), "/ports/0/controller/memoryMB: value 4096 is out of range 0..4095"},
        {port(R"("modelCode": 1, "identificationHex": "00")"),
         "/ports/0/controller/modelCode: \"identificationHex\" already gives the whole reply"},
        {port(R"("driveTableHex": "00", "logicalDrives": [])"),
         "/ports/0/controller/logicalDrives: \"driveTableHex\" already gives the whole table"},
        {port(R"("logicalDrives": [{"state": "degraded", "raidType": 5, "groups": [[{"channel": 0, "target": 0}]]}])"),
         "/ports/0/controller/logicalDrives/0/state: unknown value \"degraded\" (online, failed, offline or a "
         "number 0..255)"},
        {port(R"("logicalDrives": [{"raidType": 128, "groups": [[{"channel": 0, "target": 0}]]}])"),
         "/ports/0/controller/logicalDrives/0/raidType: value 128 is out of range 0..127"},
        {port(R"("logicalDrives": [{"raidType": 1, "groups": []}])"),
         "/ports/0/controller/logicalDrives/0/groups: a logical drive has 1 to 8 groups"},
        {port(R"("logicalDrives": [{"raidType": 1, "groups": [[{"channel": 0, "target": 0}, {"channel": 0,
              "target": 1}, {"channel": 0, "target": 2}, {"channel": 0, "target": 3}, {"channel": 0, "target": 4}]]}])"),
         "/ports/0/controller/logicalDrives/0/groups/0: a group has 1 to 4 members"},
        {port(thirteen), "/ports/0/controller/logicalDrives: the drive table holds at most 12 logical drives"},
        {port(R"("queryFaults": [{"query": "table", "busy": true}])"),
         "/ports/0/controller/queryFaults/0/query: unknown value \"table\" (identification, driveTable)"},
        {port(R"("queryFaults": [{"query": "driveTable", "busy": true, "replyBytes": 4}])"),
         "/ports/0/controller/queryFaults/0: give one of \"status\"/\"sense\", \"busy\", \"hostError\", "
         "\"replyBytes\""},
        {port(R"("queryFaults": [{"query": "driveTable", "busy": true}, {"query": "driveTable", "status": 2}])"),
         "/ports/0/controller/queryFaults/1/query: this query already has a fault"},
        {R"({"ports": [{"controller": {"family": "scsi", "portPath": false}}]})",
         "/ports/0/controller/portPath: unknown field \"portPath\""},
    };
    for (const Case& c : cases) {
        std::string error;
        // The name passed in comes first in the message. The whole text is compared, so a change
        // of wording in the reader has to be made here too.
        EXPECT_EQ(Machine::FromJson(c.json, "fiber.json", &error), nullptr) << c.json;
        EXPECT_EQ(error, std::string("fiber.json: ") + c.message);
    }
}

} // namespace
} // namespace veldrane::sim
