// A device record read again after 30 seconds tells what the device answers
// now, whole: no field of its earlier read is left standing.
#include "api/Library.h"

#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

// Target 0 answers its first READ CAPACITY (2097152 blocks of 512 bytes) and is not ready for every later one.
constexpr char kChangingDisk[] = R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
  {"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0340",
   "serial": "LJ123456", "inquiryLength": 96, "capacityBlocks": 2097152,
   "faults": [{"opcode": "0x25", "after": 1, "sense": {"key": 2, "asc": 4, "ascq": 0}}]}]}]}]})";

bool SameBytes(const DeviceRecord& a, const DeviceRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(DeviceRecord, ReadAgainAfterTheDeviceChanged)
{
    auto machine = MachineFor(kChangingDisk);
    auto library = LibraryOver(machine);
    DeviceRecord first;
    ASSERT_EQ(library->GetDriveDetails(0, 0, 0, &first), 0u);
    EXPECT_EQ(uint32_t{first.sizeMB}, 1023u); // last block 2097151 of 512 bytes
    EXPECT_EQ(std::string(first.serialNumber, 8), "LJ123456");

    machine->AdvanceSeconds(31);
    DeviceRecord again;
    std::memset(&again, 0xEE, sizeof again);
    ASSERT_EQ(library->GetDriveDetails(0, 0, 0, &again), 0u);
    EXPECT_EQ(uint32_t{again.sizeMB}, 0u);
    EXPECT_EQ(std::string(again.serialNumber, 8), "LJ123456");

    // The same bytes as a first read of the device as it is now.
    auto fresh = LibraryOver(machine);
    DeviceRecord now;
    ASSERT_EQ(fresh->GetDriveDetails(0, 0, 0, &now), 0u);
    EXPECT_TRUE(SameBytes(again, now));
    DeviceRecord listed[1];
    machine->AdvanceSeconds(31);
    ASSERT_EQ(library->GetAllDrives(listed, 1), 0u);
    EXPECT_TRUE(SameBytes(listed[0], now));
}

} // namespace
} // namespace veldrane
