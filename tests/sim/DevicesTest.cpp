// Port devices: which paths open, and the inquiry cache in the host's layout.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "host/Host.h"
#include "sim/Machine.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using ::veldrane::testing::MachineFor;
using ::veldrane::testing::RequestsOf;

// Windows keeps the access a control code needs in bits 14 and 15. They are 0 in 4100Ch, so
// ReadCache can send it on a handle opened with access 0; in 4D004h they are 3, read and write,
// which PathsAndCodes runs into on its query-only handle.
constexpr uint32_t kGetInquiryData = 0x4100C;
constexpr uint32_t kScsiPassThrough = 0x4D004;

// Port 0 has two buses; bus 1 also holds a device left out of the cache.
constexpr const char* kTwoBuses = R"({
  "ports": [
    { "driver": "aic78xx", "initiatorId": 6, "buses": [
        { "devices": [
            { "target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0004",
              "inquiryLength": 36 },
            { "target": 4, "inquiryHex": "05 80 02 02 00", "claimed": false } ] },
        { "devices": [
            { "target": 2, "lun": 1, "inquiryHex": "01 80 02" },
            { "target": 3, "type": "disk", "cached": false } ] } ] },
    { "number": 2, "driver": "atapi" }
  ]
})";

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Returns just the bytes the call reports as returned. An empty vector can mean a failed open, a
// failed call or an empty reply, so callers look at result too: it holds the open's status if that
// failed, else the control call's.
std::vector<uint8_t> ReadCache(Machine& machine, const char* path, uint32_t room, Status* result)
{
    Machine::Handle handle = 0;
    *result = machine.OpenPath(path, 0, kShareRead | kShareWrite, kOpenExisting, &handle, nullptr);
    if (!result->Ok()) return {};
    // The EEh fill survives in a byte the call counts but does not write, so skipped padding shows
    // up against the zeros of the expected layout.
    std::vector<uint8_t> out(room, 0xEE);
    uint32_t returned = 0;
    *result = machine.Control(handle, kGetInquiryData, nullptr, 0, out.data(), room, &returned);
    // EXPECT, because the ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_EQ(machine.ClosePath(handle), status::kOk);
    out.resize(returned);
    return out;
}

TEST(Devices, InquiryCacheOfTwoBuses)
{
    auto machine = MachineFor(kTwoBuses);
    ASSERT_TRUE(machine);
    // Offsets count from the start of the buffer. The header takes 4 bytes and a bus 8, so the
    // first entry is at 4 + 2 * 8 = 20. An entry is 12 bytes plus its INQUIRY data, rounded up to
    // a multiple of 4: 20 + 12 + 36 = 68, 68 + 12 + 5 = 85 becomes 88, and 88 + 12 + 3 = 103
    // becomes 104.
    const std::vector<uint8_t> expected = Concat({
        // SCSI_ADAPTER_BUS_INFO: two buses.
        {2, 0, 0, 0},
        // Bus 0: two units, initiator 6, first entry at 20.
        {2, 6, 0, 0, 20, 0, 0, 0},
        // Bus 1: one unit (target 3 is not cached), initiator 6, first entry at 88.
        {1, 6, 0, 0, 88, 0, 0, 0},
        // At 20: path 0, target 0, LUN 0, claimed, 36 bytes, next at 68.
        {0, 0, 0, 1, 36, 0, 0, 0, 68, 0, 0, 0},
        // Its INQUIRY data: disk, not removable, version 2, format 2, 31 more bytes.
        {0x00, 0x00, 0x02, 0x02, 31, 0, 0, 0},
        Text("SEAGATE "),
        Text("ST39102LW       "),
        Text("0004"),
        // At 68: path 0, target 4, LUN 0, not claimed, 5 bytes, last of its bus.
        {0, 4, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
        {0x05, 0x80, 0x02, 0x02, 0x00, 0, 0, 0}, // data and padding to 88
        // At 88: path 1, target 2, LUN 1, claimed, 3 bytes, last.
        {1, 2, 1, 1, 3, 0, 0, 0, 0, 0, 0, 0},
        {0x01, 0x80, 0x02, 0},
    });
    ASSERT_EQ(expected.size(), 104u);

    Status result;
    EXPECT_EQ(ReadCache(*machine, "\\\\.\\Scsi0:", 16384, &result), expected);
    EXPECT_EQ(result, status::kOk);

    std::vector<Request> controls = RequestsOf(*machine, Operation::Control);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].path, "\\\\.\\Scsi0:");
    EXPECT_EQ(controls[0].code, kGetInquiryData);
    EXPECT_EQ(controls[0].inSize, 0u);
    EXPECT_EQ(controls[0].outSize, 16384u);
    EXPECT_EQ(controls[0].returned, 104u);
    EXPECT_EQ(machine->OpenHandleCount(), 0u);
}

TEST(Devices, InquiryCacheEdges)
{
    auto machine = MachineFor(kTwoBuses);
    ASSERT_TRUE(machine);
    Status result;
    // 103 bytes would hold the last data byte but not the pad byte behind it. The call is expected
    // to fail as a whole instead of returning a part; 104 is just enough.
    EXPECT_TRUE(ReadCache(*machine, "\\\\.\\SCSI0:", 103, &result).empty());
    EXPECT_EQ(result, status::kInsufficientBuffer);
    EXPECT_EQ(ReadCache(*machine, "\\\\.\\SCSI0:", 104, &result).size(), 104u);
    EXPECT_EQ(result, status::kOk);
    // A port without buses answers the bare header.
    EXPECT_EQ(ReadCache(*machine, "\\\\.\\SCSI2:", 64, &result), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(result, status::kOk);
}

TEST(Devices, InitiatorIdOfTheCache)
{
    // ids is pasted behind the buses array, so it is either empty or starts with a comma. A list
    // does not simply give its first element: [0, 3] shows 3, and [0] shows 7 like a port without
    // the field.
    struct Row {
        const char* ids;
        uint8_t expected;
    } rows[] = {
        {"", 7}, {R"(, "initiatorId": 5)", 5}, {R"(, "initiatorId": [0, 3])", 3}, {R"(, "initiatorId": [0])", 7}};
    for (const Row& row : rows) {
        auto machine = MachineFor(std::string(R"({"ports": [{"buses": [{}])") + row.ids + "}]}");
        ASSERT_TRUE(machine) << row.ids;
        Status result;
        std::vector<uint8_t> cache = ReadCache(*machine, "\\\\.\\SCSI0:", 64, &result);
        // 4 header bytes and 8 for the one bus, which has no units. The initiator id follows the
        // unit count at 4, hence index 5.
        ASSERT_EQ(cache.size(), 12u) << row.ids;
        EXPECT_EQ(cache[5], row.expected) << row.ids;
    }
}

TEST(Devices, GivenCacheBytesReplaceTheDerivedOnes)
{
    // Derived from the one empty bus, the cache would be 12 bytes. The given 4 come back as they
    // are, although they announce five buses and describe none.
    auto machine = MachineFor(R"({"ports": [{"buses": [{}], "inquiryCache": {"hex": "05 00 00 00"}}]})");
    ASSERT_TRUE(machine);
    Status result;
    EXPECT_EQ(ReadCache(*machine, "\\\\.\\SCSI0:", 64, &result), (std::vector<uint8_t>{5, 0, 0, 0}));
}

TEST(Devices, PathsAndCodes)
{
    auto machine = MachineFor(kTwoBuses);
    ASSERT_TRUE(machine);
    struct Row {
        const char* path;
        Status result;
    } opens[] = {
        {"\\\\.\\SCSI0:", status::kOk},
        {"\\\\.\\scsi2:", status::kOk},
        {"\\\\.\\SCSI1:", status::kFileNotFound}, // no port 1
        {"\\\\.\\SCSI00:", status::kFileNotFound},
        {"\\\\.\\SCSI0", status::kFileNotFound},
        {"\\\\.\\PhysicalDrive2", status::kFileNotFound}, // two disks: 0 and 1
    };
    for (const Row& row : opens) {
        Machine::Handle handle = 0;
        EXPECT_EQ(machine->OpenPath(row.path, kGenericRead | kGenericWrite, 3, kOpenExisting, &handle, nullptr),
                  row.result)
            << row.path;
        if (handle != 0) static_cast<void>(machine->ClosePath(handle));
    }

    Machine::Handle queryOnly = 0;
    ASSERT_EQ(machine->OpenPath("\\\\.\\SCSI0:", 0, 3, kOpenExisting, &queryOnly, nullptr), status::kOk);
    uint8_t buffer[64] = {};
    // Starts at 99 so that the 0 expected below has to be written by the refused call.
    uint32_t returned = 99;
    EXPECT_EQ(machine->Control(queryOnly, kScsiPassThrough, buffer, 44, buffer, 64, &returned), status::kAccessDenied)
        << "pass-through needs read and write access";
    EXPECT_EQ(returned, 0u);
    Machine::Handle readWrite = 0;
    ASSERT_EQ(machine->OpenPath("\\\\.\\SCSI0:", kGenericRead | kGenericWrite, 3, kOpenExisting, &readWrite, nullptr),
              status::kOk);
    EXPECT_EQ(machine->Control(readWrite, 0x70000, nullptr, 0, buffer, 24, &returned), status::kInvalidFunction);
    // readWrite + 1 must not be an open handle, and queryOnly is still open at this point.
    EXPECT_EQ(machine->Control(readWrite + 1, kGetInquiryData, nullptr, 0, buffer, 64, &returned),
              status::kInvalidHandle);
    EXPECT_EQ(machine->Read(readWrite, buffer, 8, &returned), status::kInvalidFunction);
    EXPECT_EQ(machine->ClosePath(queryOnly), status::kOk);
    EXPECT_EQ(machine->ClosePath(readWrite), status::kOk);

    std::vector<Request> controls = RequestsOf(*machine, Operation::Control);
    // Refused calls are logged as well, the one on the unknown handle included; the Read is
    // another operation and does not count.
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].input, std::vector<uint8_t>(44, 0)) << "the input bytes are kept";
    EXPECT_EQ(controls[0].result, status::kAccessDenied.Number());
}

} // namespace
} // namespace veldrane::sim
