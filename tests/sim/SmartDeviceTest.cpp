// ATA SMART of simulated IDE disks through the host's SMART control codes.
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "sim/DeviceTestCalls.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::CallDevice;
using testing::GetLe32;
using testing::Reply;
using ::veldrane::testing::MachineFor;

constexpr uint32_t kGetVersion = 0x74080;
constexpr uint32_t kSend = 0x7C084;
constexpr uint32_t kReceive = 0x7C088;

// IDE port 0: PhysicalDrive0 with SMART, PhysicalDrive1 (slave) predicting a
// failure, PhysicalDrive2 on bus 1 without SMART. SCSI port 1: PhysicalDrive3
// plain SCSI, PhysicalDrive4 marked as ATA.
constexpr const char* kSmartMachine = R"({"ports": [
  {"driver": "atapi", "buses": [
    {"devices": [{"target": 0, "type": "disk", "smart": true},
                 {"target": 1, "type": "disk", "smart": {"failurePredicted": true}}]},
    {"devices": [{"target": 0, "type": "disk"}]}]},
  {"driver": "aic78xx", "buses": [{"devices": [
    {"target": 0, "type": "disk"},
    {"target": 1, "type": "disk", "ata": true, "smart": {"cylinderLow": 194, "cylinderHigh": 79}}]}]}]})";

// SENDCMDINPARAMS without its data byte: buffer size 512, the registers,
// drive number 0.
ByteVector CommandIn(uint8_t feature, uint8_t command = 0xB0, uint8_t low = 0x4F, uint8_t high = 0xC2)
{
    ByteVector in(32, 0);
    in[1] = 2; // 512
    in[4] = feature;
    in[7] = low;
    in[8] = high;
    in[9] = 0xA0;
    in[10] = command;
    return in;
}

TEST(SmartDevice, VersionTellsWhichDrivesHaveSmart)
{
    auto machine = MachineFor(kSmartMachine);
    ASSERT_TRUE(machine);
    struct Row {
        const char* path;
        Status result;
        uint8_t deviceMap;
        uint32_t capabilities;
    } rows[] = {
        {"\\\\.\\PhysicalDrive0", status::kOk, 0x01, 5},           {"\\\\.\\PhysicalDrive1", status::kOk, 0x02, 5},
        {"\\\\.\\PhysicalDrive2", status::kOk, 0x04, 1}, // ATA identify only
        {"\\\\.\\PhysicalDrive3", status::kInvalidFunction, 0, 0}, {"\\\\.\\PhysicalDrive4", status::kOk, 0x02, 5},
    };
    for (const Row& row : rows) {
        Reply reply = CallDevice(*machine, row.path, kGetVersion, {}, 24, kGenericRead);
        EXPECT_EQ(reply.result, row.result) << row.path;
        if (!row.result.Ok()) continue;
        EXPECT_EQ(reply.returned, 24u);
        EXPECT_EQ(ByteVector(reply.out.begin(), reply.out.begin() + 4), (ByteVector{1, 1, 0, row.deviceMap}))
            << row.path;
        EXPECT_EQ(GetLe32(reply.out, 4), row.capabilities) << row.path;
    }
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", kGetVersion, {}, 23).result, status::kInsufficientBuffer);
}

TEST(SmartDevice, RepliesCarryTheOutputRegisters)
{
    auto machine = MachineFor(kSmartMachine);
    ASSERT_TRUE(machine);
    Reply enable = CallDevice(*machine, "\\\\.\\PhysicalDrive0", kSend, CommandIn(0xD8), 544);
    ASSERT_EQ(enable.result, status::kOk);
    EXPECT_EQ(enable.returned, 16u);
    EXPECT_EQ(ByteVector(enable.out.begin(), enable.out.begin() + 16),
              (ByteVector{0, 0, 0, 0, 0, 0, 0, 0x4F, 0xC2, 0xA0, 0x50, 0, 0, 0, 0, 0}));

    Reply status = CallDevice(*machine, "\\\\.\\PhysicalDrive1", kSend, CommandIn(0xDA), 544);
    ASSERT_EQ(status.result, status::kOk);
    EXPECT_EQ(status.returned, 24u);
    const ByteVector predicted = {0, 0, 0, 0xF4, 0x2C, 0xA0, 0x50, 0};
    EXPECT_EQ(ByteVector(status.out.begin() + 4, status.out.begin() + 12), predicted);
    EXPECT_EQ(ByteVector(status.out.begin() + 16, status.out.begin() + 24), predicted);

    Reply data = CallDevice(*machine, "\\\\.\\PhysicalDrive0", kReceive, CommandIn(0xD0), 544);
    ASSERT_EQ(data.result, status::kOk);
    EXPECT_EQ(data.returned, 528u);
    EXPECT_EQ(GetLe32(data.out, 0), 512u);
    EXPECT_EQ(data.out[7], 0x4F);
    EXPECT_EQ(data.out[8], 0xC2);
    EXPECT_EQ(data.out[16], 0x10) << "data structure revision";
    uint32_t sum = std::accumulate(data.out.begin() + 16, data.out.begin() + 528, 0u);
    EXPECT_EQ(sum % 256, 0u) << "the checksum byte completes the sector";

    Reply given = CallDevice(*machine, "\\\\.\\PhysicalDrive4", kReceive, CommandIn(0xD0), 544);
    EXPECT_EQ(given.out[7], 0xC2);
    EXPECT_EQ(given.out[8], 0x4F);
}

TEST(SmartDevice, RefusedRequests)
{
    auto machine = MachineFor(kSmartMachine);
    ASSERT_TRUE(machine);
    struct Row {
        const char* what;
        const char* path;
        uint32_t code;
        ByteVector in;
        uint32_t outSize;
        Status result;
    } rows[] = {
        {"read data through the send code", "\\\\.\\PhysicalDrive0", kSend, CommandIn(0xD0), 544,
         status::kInvalidParameter},
        {"enable through the receive code", "\\\\.\\PhysicalDrive0", kReceive, CommandIn(0xD8), 544,
         status::kInvalidParameter},
        {"not the SMART command", "\\\\.\\PhysicalDrive0", kReceive, CommandIn(0xD0, 0xEC), 544,
         status::kInvalidParameter},
        {"without the SMART signature", "\\\\.\\PhysicalDrive0", kReceive, CommandIn(0xD0, 0xB0, 0, 0), 544,
         status::kInvalidParameter},
        {"short input", "\\\\.\\PhysicalDrive0", kReceive, ByteVector(31, 0), 544, status::kInvalidParameter},
        {"no room for the sector", "\\\\.\\PhysicalDrive0", kReceive, CommandIn(0xD0), 527,
         status::kInsufficientBuffer},
        {"a drive without SMART", "\\\\.\\PhysicalDrive2", kSend, CommandIn(0xD8), 544, status::kInvalidFunction},
        {"a SCSI disk", "\\\\.\\PhysicalDrive3", kSend, CommandIn(0xD8), 544, status::kInvalidFunction},
        {"a port", "\\\\.\\SCSI0:", kSend, CommandIn(0xD8), 544, status::kInvalidFunction},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CallDevice(*machine, row.path, row.code, row.in, row.outSize).result, row.result) << row.what;
    }
}

} // namespace
} // namespace veldrane::sim
