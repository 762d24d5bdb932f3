#include "volumes/VolumeMap.h"

#include "api/Library.h"
#include "sim/Machine.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;
using testing::RequestsOf;

constexpr uint32_t C = 1u << 2, D = 1u << 3, E = 1u << 4, F = 1u << 5, G = 1u << 6;

// Disks 0:0:0 (PhysicalDrive0) and 0:0:1 (PhysicalDrive1), a CD-ROM at 0:0:4
// carrying D:, a disk on bus 1 (PhysicalDrive2).
std::string Machine(const std::string& volumes, const std::string& extra = "")
{
    return R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [
        {"devices": [{"target": 0, "type": "disk", "capacityBlocks": 1000},
                     {"target": 1, "type": "disk", "capacityBlocks": 1000},
                     {"target": 4, "type": "cdrom", "volume": "D"}]},
        {"devices": [{"target": 2, "type": "disk", "capacityBlocks": 1000}]}]}],
        "volumes": )" +
           volumes + extra + "}";
}

size_t ExtentQueries(const sim::Machine& machine)
{
    size_t n = 0;
    for (const sim::Request& request : RequestsOf(machine, sim::Operation::Control)) n += request.code == 0x560000;
    return n;
}

TEST(VolumeMap, DiskExtentsAndCdromAddresses)
{
    auto library = LibraryOver(MachineFor(Machine(R"([
        {"letter": "C", "type": "fixed", "extents": [{"disk": 0}]},
        {"letter": "D", "type": "cdrom"},
        {"letter": "E", "type": "fixed", "extents": [{"disk": 1}, {"disk": 2}, {"disk": 1}]},
        {"letter": "F", "type": "remote", "extents": [{"disk": 0}]},
        {"letter": "G", "type": "ramdisk", "extents": [{"disk": 0}]}])")));
    EXPECT_EQ(library->GetDrivesMask(0, 0, 0), C);
    EXPECT_EQ(library->GetDrivesMask(0, 0, 4), D);
    EXPECT_EQ(library->GetDrivesMask(0, 0, 1), E);
    EXPECT_EQ(library->GetDrivesMask(0, 1, 2), E);
    EXPECT_EQ(library->GetDrivesMask(0, 0, 3), 0u);
    // Only the low byte of each part counts.
    EXPECT_EQ(library->GetDrivesMask(0x100, 0x100, 0x100), C);
    // E on disk 1 twice is kept once.
    EXPECT_EQ(library->Volumes().Count(), 4u);
}

TEST(VolumeMap, RefreshedAfterTwentySeconds)
{
    auto machine = MachineFor(Machine(R"([{"letter": "C", "type": "fixed", "extents": [{"disk": 0}]}])"));
    auto library = LibraryOver(machine);
    // Each refresh asks both volumes, C: and the CD-ROM's D:.
    EXPECT_EQ(library->GetDrivesMask(0, 0, 0), C);
    EXPECT_EQ(library->GetDrivesMask(0, 0, 1), 0u);
    EXPECT_EQ(ExtentQueries(*machine), 2u);
    machine->AdvanceMilliseconds(19999);
    library->GetDrivesMask(0, 0, 0);
    EXPECT_EQ(ExtentQueries(*machine), 2u);
    machine->AdvanceMilliseconds(1);
    library->GetDrivesMask(0, 0, 0);
    EXPECT_EQ(ExtentQueries(*machine), 4u);
}

TEST(VolumeMap, FixedVolumeWithoutExtentsFallsBackToAddressesAndTheDiskRecord)
{
    // C: cannot report extents, so the extents method ends there; the volume
    // addresses then map C: and E: (whose path answers its one disk's
    // address), and the disk record maps F: (a mirror partition on disk 1) but
    // not G: (in no fault-tolerant set).
    auto library = LibraryOver(MachineFor(Machine(R"([
        {"letter": "C", "type": "fixed", "address": {"port": 0, "target": 0}},
        {"letter": "E", "type": "fixed", "extents": [{"disk": 2}]}])",
                                                  R"(, "diskRegistry": [
        {"signature": 1, "partitions": [{"letter": "G", "ftType": "none"}]},
        {"signature": 2, "partitions": [{"letter": "F", "ftType": "mirror"}, {"ftType": "mirror"}]}])")));
    EXPECT_EQ(library->GetDrivesMask(0, 0, 0), C);
    EXPECT_EQ(library->GetDrivesMask(0, 0, 1), F);
    EXPECT_EQ(library->GetDrivesMask(0, 1, 2), E);
}

TEST(VolumeMap, MalformedDiskRecordsStayInsideTheValue)
{
    const char* records[] = {
        // Disk list offset far beyond the value.
        "00000000 00000000 00000000 FFFFFF7F",
        // One disk announcing 65535 partitions in a short value.
        "00000000 00000000 00000000 10000000 0100 0000 FFFF 0000 01000000",
        // Two disks claimed, the list cut after the first header.
        "00000000 00000000 00000000 10000000 0200 0000 0000 0000 01000000",
    };
    for (const char* hex : records) {
        auto library = LibraryOver(MachineFor(Machine(R"([{"letter": "C", "type": "fixed"}])",
                                                      std::string(R"(, "registry": [{"key": "SYSTEM\\DISK", "values":
            {"Information": {"hex": ")") + hex + R"(", "type": 3}}}])")));
        EXPECT_EQ(library->GetDrivesMask(0, 0, 0), 0u) << hex;
        EXPECT_EQ(library->Volumes().RefreshVolumeMap(), status::kOk) << hex;
    }
}

TEST(VolumeMap, DiskRecordLargerThanItsBufferIsRetriedOnEveryQuery)
{
    auto machine = MachineFor(Machine(R"([{"letter": "C", "type": "fixed"}])",
                                      R"(, "registry": [{"key": "SYSTEM\\DISK", "values":
            {"Information": {"hex": ")" + std::string(2 * 4097, '0') +
                                          R"(", "type": 3}}}])"));
    auto library = LibraryOver(machine);
    EXPECT_EQ(library->Volumes().RefreshVolumeMap(), status::kMoreData);
    EXPECT_EQ(library->Volumes().RefreshVolumeMap(), status::kMoreData);
    EXPECT_EQ(ExtentQueries(*machine), 2u);
}

TEST(VolumeMap, SeventeenExtentsAreNotAnAnswer)
{
    std::string extents;
    for (int i = 0; i < 17; ++i) extents += std::string(i ? "," : "") + R"({"disk": 0})";
    auto library = LibraryOver(MachineFor(Machine(R"([{"letter": "E", "type": "removable", "extents": [)" + extents +
                                                  R"(], "address": {"port": 0, "target": 1}}])")));
    // Not answered: a removable volume is then mapped by its own address.
    EXPECT_EQ(library->GetDrivesMask(0, 0, 0), 0u);
    EXPECT_EQ(library->GetDrivesMask(0, 0, 1), E);
}

// A logical drive at 0:0:0 made of three disks; everything else is no
// logical drive.
class ThreeMemberDrive : public LogicalDriveMemberSource {
public:
    Status GetLogicalDriveMembers(const MemberAddress& address, uint32_t* count, MemberAddress* members) override
    {
        if (address.target != 0 || address.channel != 0 || address.adapter != 0) {
            members[0] = address;
            *count = 1;
            return status::kOk;
        }
        for (uint8_t i = 0; i < memberCount; ++i) members[i] = MemberAddress{static_cast<uint8_t>(i + 1), 0, 0};
        *count = memberCount;
        return status::kOk;
    }
    uint8_t memberCount = 3;
};

TEST(VolumeMap, VolumeOnALogicalDriveMarksEveryMember)
{
    auto machine = MachineFor(Machine(R"([{"letter": "C", "type": "fixed", "extents": [{"disk": 0}]}])"));
    Host& host = *machine;
    Allocator memory;
    ThreeMemberDrive drive;
    VolumeMap map(host, memory, drive);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{1, 0, 0}), C);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{2, 0, 0}), C);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{3, 0, 0}), C);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{0, 0, 0}), 0u);
}

// A refresh builds the map anew: a volume that is no longer on a disk leaves
// no letter behind. Here the logical drive under C: loses two of its members.
TEST(VolumeMap, RefreshDropsWhatIsGone)
{
    auto machine = MachineFor(Machine(R"([{"letter": "C", "type": "fixed", "extents": [{"disk": 0}]}])"));
    Host& host = *machine;
    Allocator memory;
    ThreeMemberDrive drive;
    VolumeMap map(host, memory, drive);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{3, 0, 0}), C);
    drive.memberCount = 1;
    machine->AdvanceMilliseconds(20000);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{1, 0, 0}), C);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{2, 0, 0}), 0u);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{3, 0, 0}), 0u);
    EXPECT_EQ(map.Count(), 2u); // C: on the one member, D: on the CD-ROM
}

TEST(VolumeMap, FullTableEndsTheRefreshStep)
{
    // Three volumes on a logical drive of 40 members, and the CD-ROM's D:: the
    // last one finds the table full after 19 of its members.
    auto machine = MachineFor(Machine(R"([{"letter": "C", "type": "fixed", "extents": [{"disk": 0}]},
        {"letter": "E", "type": "fixed", "extents": [{"disk": 0}]},
        {"letter": "F", "type": "fixed", "extents": [{"disk": 0}]}])"));
    Host& host = *machine;
    Allocator memory;
    ThreeMemberDrive drive;
    drive.memberCount = 40;
    VolumeMap map(host, memory, drive);
    EXPECT_EQ(map.RefreshVolumeMap(), status::kOk);
    EXPECT_EQ(map.Count(), 100u);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{19, 0, 0}), C | E | F);
    EXPECT_EQ(map.VolumeMaskOf(MemberAddress{20, 0, 0}), C | E);
}

TEST(VolumeMap, WithoutMemoryForTheDiskRecordTheRefreshFails)
{
    auto machine = MachineFor(Machine(R"([{"letter": "C", "type": "fixed"}])"));
    Host& host = *machine;
    Allocator memory;
    memory.RefuseAfter(0);
    ThreeMemberDrive drive;
    VolumeMap map(host, memory, drive);
    EXPECT_EQ(map.RefreshVolumeMap(), status::kNotEnoughMemory);
}

} // namespace
} // namespace veldrane
