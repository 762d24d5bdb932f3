// The readiness ladder over a machine with one device per rung, and the file
// test on the device's volume.
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::CommandsSent;
using testing::LibraryOver;
using testing::MachineFor;
using testing::PathsOf;
using testing::RequestsOf;

// SCSI port 0, bus 0: disks on volumes C (writable) and E (already holding
// the test file), a disk without a volume, a CD-ROM carrying D (removable
// devices have no pass-through path of their own on this adapter), a disk
// that keeps answering "becoming ready", disks reached only through the
// port, one of them without a medium (its volume H has none either), one that
// never becomes ready; disks on a read-only volume F and a full volume G.
// IDE port 1: a disk. Targets 6 and up are empty.
constexpr char kReadinessMachine[] = R"({
  "ports": [
    {"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
      {"target": 0, "type": "disk", "capacityBlocks": 100000, "number": 0},
      {"target": 1, "type": "disk", "capacityBlocks": 100000, "number": 1},
      {"target": 2, "type": "disk", "capacityBlocks": 100000, "number": 2},
      {"target": 3, "type": "cdrom", "removable": true, "notReady": true, "volume": "D"},
      {"target": 4, "type": "disk", "capacityBlocks": 100000, "number": 4,
       "faults": [{"opcode": 0, "sense": {"key": 2, "asc": 4, "ascq": 1}}]},
      {"target": 5, "type": "disk", "capacityBlocks": 100000, "hostPath": false},
      {"target": 8, "type": "disk", "capacityBlocks": 100000, "hostPath": false, "notReady": true},
      {"target": 9, "type": "disk", "capacityBlocks": 100000, "number": 5},
      {"target": 10, "type": "disk", "capacityBlocks": 100000, "number": 6},
      {"target": 11, "type": "disk", "capacityBlocks": 100000, "hostPath": false, "readiness": {"never": true}}]}]},
    {"driver": "atapi", "buses": [{"devices": [{"target": 0, "type": "disk", "capacityBlocks": 100000, "number": 3}]}]}
  ],
  "volumes": [
    {"letter": "C", "type": "fixed", "extents": [{"disk": 0, "lengthMB": 40}]},
    {"letter": "E", "type": "fixed", "extents": [{"disk": 1, "lengthMB": 40}]},
    {"letter": "F", "type": "fixed", "readOnly": true, "extents": [{"disk": 5, "lengthMB": 40}]},
    {"letter": "G", "type": "fixed", "full": true, "extents": [{"disk": 6, "lengthMB": 40}]},
    {"letter": "H", "type": "removable", "noMedium": true, "address": {"port": 0, "target": 8}}
  ],
  "files": [{"path": "E:\\$ZQTest.dat", "text": "kept"}]
})";

TEST(Readiness, LadderPerDevice)
{
    struct Row {
        const char* what;
        uint32_t adapter, target;
        uint32_t status;
        uint32_t level;
        size_t reads; // READ(6) commands of the exercise
    } rows[] = {
        {"disk with a writable volume", 0, 0, 0, 5, 24},
        {"disk whose volume holds the test file", 0, 1, 0, 5, 24},
        {"disk without a volume", 0, 2, 0, 3, 24},
        // Not mapped: ready as far as it goes, which is no failure.
        {"CD-ROM without a path of its own", 0, 3, 0, 2, 0},
        // CHECK CONDITION with ASC 04h/01h in the upper bytes.
        {"disk becoming ready", 0, 4, 0x04010002, 1, 0},
        {"disk reached through the port", 0, 5, 0, 3, 24},
        // No medium (ASC 3Ah): ready as far as it goes, without the reads;
        // its letter gives level 4, and the file test fails with the host's
        // "not ready".
        {"disk without a medium", 0, 8, 21, 4, 0},
        {"disk never ready", 0, 11, 0x04030002, 1, 0},
        {"read-only volume", 0, 9, 19, 4, 24},
        {"full volume", 0, 10, 112, 4, 24},
        {"nothing at the target", 0, 6, 130, 0, 0},
        {"IDE disk: no read exercise", 1, 0, 0, 2, 0},
        {"no such adapter", 9, 0, ERROR_BAD_DEVICE, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = MachineFor(kReadinessMachine);
        ASSERT_TRUE(machine);
        auto library = LibraryOver(machine);
        static_cast<void>(library->Adapters().BuildAdapters());
        machine->ClearLog();
        uint32_t level = 99;
        EXPECT_EQ(PublicNumber(library->DriveReadiness(row.adapter, 0, row.target, &level)), row.status);
        EXPECT_EQ(level, row.level);
        EXPECT_EQ(CommandsSent(*machine, 0x08).size(), row.reads);
        EXPECT_EQ(library->Locks().LockFor(row.adapter & 0xFF).Depth(), 0u); // released on every way out
    }
}

TEST(Readiness, FileTestLeavesNoFileOfItsOwnAndKeepsOthers)
{
    auto machine = MachineFor(kReadinessMachine);
    auto library = LibraryOver(machine);
    uint32_t level = 0;
    ASSERT_EQ(PublicNumber(library->DriveReadiness(0, 0, 0, &level)), 0u);
    ASSERT_EQ(level, 5u);
    // Created, written with the 512-byte pattern, closed and deleted.
    std::vector<sim::Request> writes = RequestsOf(*machine, Operation::Write);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].input.size(), 512u);
    for (size_t i = 0; i < 512; ++i) ASSERT_EQ(writes[0].input[i], static_cast<uint8_t>(i)) << i;
    EXPECT_EQ(PathsOf(*machine, Operation::Remove), std::vector<std::string>{"C:\\$ZQTest.dat"});
    EXPECT_NE(machine->FindFile("C:\\$ZQTest.dat"), status::kOk);

    machine->ClearLog();
    ASSERT_EQ(PublicNumber(library->DriveReadiness(0, 0, 1, &level)), 0u);
    EXPECT_EQ(RequestsOf(*machine, Operation::Read).size(), 1u);
    EXPECT_TRUE(RequestsOf(*machine, Operation::Write).empty());
    EXPECT_TRUE(RequestsOf(*machine, Operation::Remove).empty());
    EXPECT_EQ(machine->FindFile("E:\\$ZQTest.dat"), status::kOk);
    // Every handle the test opened is closed again.
    EXPECT_EQ(RequestsOf(*machine, Operation::Open).size(), RequestsOf(*machine, Operation::Close).size());
}

TEST(Readiness, FileTestDeletesTheFileWhoseWriteFailed)
{
    auto machine = MachineFor(kReadinessMachine);
    auto library = LibraryOver(machine);
    uint32_t level = 0;
    ASSERT_EQ(PublicNumber(library->DriveReadiness(0, 0, 10, &level)), 112u);
    EXPECT_EQ(PathsOf(*machine, Operation::Remove), std::vector<std::string>{"G:\\$ZQTest.dat"});
    EXPECT_NE(machine->FindFile("G:\\$ZQTest.dat"), status::kOk);
    // The handle it opened is closed before the delete.
    const std::vector<std::string> opened = PathsOf(*machine, Operation::Open);
    const std::vector<std::string> closed = PathsOf(*machine, Operation::Close);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "G:\\$ZQTest.dat"), 1);
    EXPECT_EQ(std::count(closed.begin(), closed.end(), "G:\\$ZQTest.dat"), 1);
}

TEST(Readiness, NullLevelIsSkipped)
{
    auto machine = MachineFor(kReadinessMachine);
    auto library = LibraryOver(machine);
    EXPECT_EQ(PublicNumber(library->DriveReadiness(0, 0, 2, nullptr)), 0u);
    EXPECT_EQ(PublicNumber(library->DriveReadiness(9, 0, 2, nullptr)), ERROR_BAD_DEVICE);
}

} // namespace
} // namespace veldrane
