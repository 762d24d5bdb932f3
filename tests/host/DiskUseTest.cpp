// What makes a disk of the Linux host unsafe to update, over fake sysfs and
// proc folders written in the kernel's formats (proc(5) for mountinfo and
// swaps, the sysfs block layout for partitions and holders), and the text the
// proc tables are read through.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSysfs.h"
#include "host/linux/DiskUse.h"
#include "host/linux/LinuxHost.h"
#include "host/linux/SysfsText.h"

namespace veldrane::linux_host {
void PrintTo(const DiskUse& use, std::ostream* out)
{
    *out << "{" << static_cast<int>(use.kind) << ", " << use.device << ", " << use.detail << ", " << use.volume << "}";
}
} // namespace veldrane::linux_host

namespace veldrane::testing {
namespace {

using linux_host::DiskUse;
using Kind = linux_host::DiskUseKind;

// The system disk sda, mounted on / and holding a swap file, and the disk
// under test sdb with three partitions (the tenth after the second in number
// order); the sd driver numbers 16 minors per disk.
const FakeSysfs::BlockDisk kSystemDisk{"sda", "8:0", {}, {{"sda1", "8:1", "1", {}}}};
constexpr char kSystemMounts[] = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
                                 "23 22 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
                                 "24 22 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,mode=755\n";
constexpr char kSwapsHeading[] = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                                 "/swapfile                               file\t\t2097148\t0\t-2\n";

struct Expected {
    Kind kind;
    std::string device;
    std::string detail;
    std::string volume;
    std::string text;
};

struct UseCase {
    std::string name;
    std::optional<std::string> mountinfo = ""; // after the system disk's mounts; none: no file
    std::optional<std::string> swaps = "";     // after the heading; none: no file
    std::map<std::string, std::vector<std::string>> holders = {};
    std::map<std::string, std::string> files = {}; // more files below the root
    std::vector<Expected> expected = {};
};

void PrintTo(const UseCase& useCase, std::ostream* out) { *out << useCase.name; }

class DiskUseTable : public ::testing::TestWithParam<UseCase> {
protected:
    // {root}, {sys} and {proc} in an expected text are the fake folders.
    std::string Placed(std::string text) const
    {
        for (const auto& [mark, path] :
             {std::pair<std::string, std::string>{"{sys}", sysfs_.SysfsRoot()}, {"{proc}", sysfs_.ProcRoot()}}) {
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), path);
        }
        return text;
    }

    FakeSysfs sysfs_;
};

TEST_P(DiskUseTable, UsesOfTheDiskAndItsPartitions)
{
    const UseCase& useCase = GetParam();
    auto holders = [&useCase](const std::string& device) {
        auto found = useCase.holders.find(device);
        return found != useCase.holders.end() ? found->second : std::vector<std::string>{};
    };
    sysfs_.AddBlockDisk(kSystemDisk);
    sysfs_.AddBlockDisk({"sdb",
                         "8:16",
                         holders("sdb"),
                         {{"sdb1", "8:17", "1", holders("sdb1")},
                          {"sdb10", "8:26", "10", holders("sdb10")},
                          {"sdb2", "8:18", "2", holders("sdb2")}}});
    // Folders of a disk that are no partitions.
    sysfs_.Write("sys/block/sdb/queue/rotational", "1\n");
    sysfs_.Write("sys/block/sdb/power/control", "auto\n");
    if (useCase.mountinfo) sysfs_.Write("proc/self/mountinfo", kSystemMounts + *useCase.mountinfo);
    if (useCase.swaps) sysfs_.Write("proc/swaps", kSwapsHeading + *useCase.swaps);
    for (const auto& [path, content] : useCase.files) sysfs_.Write(path, content);

    const std::vector<DiskUse> uses = linux_host::DiskUses(sysfs_.SysfsRoot(), sysfs_.ProcRoot(), "sdb");
    ASSERT_EQ(uses.size(), useCase.expected.size());
    for (std::size_t i = 0; i < uses.size(); ++i) {
        const Expected& expected = useCase.expected[i];
        EXPECT_EQ(uses[i], (DiskUse{expected.kind, expected.device, Placed(expected.detail), expected.volume}))
            << "use " << i;
        EXPECT_EQ(linux_host::DiskUseText(uses[i]), Placed(expected.text)) << "use " << i;
    }
}

const UseCase kUseCases[] = {
    {.name = "NoUse", .expected = {}},
    {.name = "MountedPartition",
     .mountinfo = "40 22 8:17 / /srv/data rw,relatime shared:30 - xfs /dev/sdb1 rw,attr2,inode64\n",
     .expected = {{Kind::Mounted, "sdb1", "/srv/data", "", "sdb1 is mounted on /srv/data"}}},
    {.name = "MountedWholeDisk",
     .mountinfo = "41 22 8:16 / /mnt/raw rw,noatime shared:31 - ext4 /dev/sdb rw\n",
     .expected = {{Kind::Mounted, "sdb", "/mnt/raw", "", "sdb is mounted on /mnt/raw"}}},
    // btrfs shows a number of its own; the kernel's root device shows its source as /dev/root.
    {.name = "MountedBySourceOrByNumber",
     .mountinfo = "42 22 0:45 / /data rw,relatime shared:32 - btrfs /dev/sdb2 rw,space_cache=v2,subvol=/\n"
                  "43 22 8:17 / /boot rw,relatime shared:33 - ext4 /dev/root rw\n",
     .expected = {{Kind::Mounted, "sdb1", "/boot", "", "sdb1 is mounted on /boot"},
                  {Kind::Mounted, "sdb2", "/data", "", "sdb2 is mounted on /data"}}},
    {.name = "MountPointWithBlanks",
     .mountinfo = "44 22 8:17 /sub /srv/my\\040data\\011x rw shared:34 master:1 - ext4 /dev/sdb1 rw\n",
     .expected = {{Kind::Mounted, "sdb1", "/srv/my data\tx", "", "sdb1 is mounted on /srv/my data\\011x"}}},
    {.name = "MalformedMountLinesAreSkipped",
     .mountinfo = "50 22 8:17 / /srv/a rw shared:3 ext4 /dev/sdb1 rw\n" // no separator
                  "51 22 8-17 / /srv/b rw - ext4 /dev/sdb1 rw\n"        // no device number
                  "52 22 8:17 / /srv/c\\04 rw - ext4 /dev/sdb1 rw\n"    // escape cut short
                  "53 22 8:17 / /srv/d\\400 rw - ext4 /dev/sdb1 rw\n"   // no byte's value
                  "54 22 8:17 / /srv/e rw - ext4\n"                     // cut after the type
                  "55 22 8:17  /srv/f rw - ext4 /dev/sdb1 rw\n"         // an empty field
                  "x5 22 8:17 / /srv/g rw - ext4 /dev/sdb1 rw\n"        // no mount id
                  "56 22 8:17 / srv/h rw - ext4 /dev/sdb1 rw\n"         // no absolute mount point
                  "\n"
                  "57 22 8:18 / /srv/ok rw - ext4 /dev/sdb2 rw\n"
                  "58 22 8:17 / /srv/i", // cut short
     .expected = {{Kind::Mounted, "sdb2", "/srv/ok", "", "sdb2 is mounted on /srv/ok"}}},
    {.name = "SwapOnAPartition",
     .swaps = "/dev/sdb2                               partition\t8388604\t0\t-3\n",
     .expected = {{Kind::Swap, "sdb2", "/dev/sdb2", "", "sdb2 is active swap"}}},
    {.name = "MalformedSwapLinesAreSkipped",
     .swaps = "/dev/sdb1                               partition\t8388604\n"
              "/dev/sdb1                               partition\t8388604\t0\t-3\textra\n"
              "/dev/sdb1                               disk\t8388604\t0\t-3\n"
              "/dev/sdb1                               partition\t8G\t0\t-3\n"
              "/dev/sdb1                               partition\t8388604\t0\tlow\n"
              "dev/sdb1                                partition\t8388604\t0\t-3\n"
              "/dev/sdb\\1                              partition\t8388604\t0\t-3\n"
              "/dev/sdb10                              partition\t8388604\t1024\t-4\n",
     .expected = {{Kind::Swap, "sdb10", "/dev/sdb10", "", "sdb10 is active swap"}}},
    {.name = "SoftwareRaidMember",
     .holders = {{"sdb", {"md0"}}},
     .expected = {{Kind::RaidMember, "sdb", "md0", "", "sdb is a member of software RAID md0"}}},
    {.name = "DeviceMapperVolumeWithItsName",
     .holders = {{"sdb1", {"dm-0"}}},
     .files = {{"sys/block/dm-0/dm/name", "vg0-lv0\n"}},
     .expected = {{Kind::DeviceMapper, "sdb1", "dm-0", "vg0-lv0",
                   "sdb1 is under device-mapper volume vg0-lv0 (dm-0)"}}},
    {.name = "DeviceMapperVolumeWithoutReadableName",
     .holders = {{"sdb1", {"dm-3", "dm-4"}}},
     .files = {{"sys/block/dm-4/dm/name", "bad\x01name\n"}},
     .expected = {{Kind::DeviceMapper, "sdb1", "dm-3", "", "sdb1 is under device-mapper volume dm-3"},
                  {Kind::DeviceMapper, "sdb1", "dm-4", "", "sdb1 is under device-mapper volume dm-4"}}},
    // Another device built on it is named; one whose name is no plain node
    // name is named too, and nothing below it is read.
    {.name = "OtherHolders",
     .holders = {{"sdb", {"bcache0", "dm-1 x"}}},
     .files = {{"sys/block/dm-1 x/dm/name", "vg1-lv1\n"}},
     .expected = {{Kind::OtherHolder, "sdb", "bcache0", "", "sdb is held by bcache0"},
                  {Kind::OtherHolder, "sdb", "dm-1 x", "", "sdb is held by dm-1 x"}}},
    // Listed by device, the partitions by number, then mounts before swap.
    {.name = "SeveralUsesInAStableOrder",
     .mountinfo = "60 22 8:26 / /srv/ten rw - ext4 /dev/sdb10 rw\n"
                  "61 22 8:26 / /srv/ten-again rw - ext4 /dev/sdb10 rw\n"
                  "62 22 8:16 / /mnt/raw rw - ext4 /dev/sdb rw\n",
     .swaps = "/dev/sdb2                               partition\t8388604\t0\t-3\n",
     .holders = {{"sdb1", {"md1"}}},
     .expected = {{Kind::Mounted, "sdb", "/mnt/raw", "", "sdb is mounted on /mnt/raw"},
                  {Kind::RaidMember, "sdb1", "md1", "", "sdb1 is a member of software RAID md1"},
                  {Kind::Swap, "sdb2", "/dev/sdb2", "", "sdb2 is active swap"},
                  {Kind::Mounted, "sdb10", "/srv/ten", "", "sdb10 is mounted on /srv/ten"},
                  {Kind::Mounted, "sdb10", "/srv/ten-again", "", "sdb10 is mounted on /srv/ten-again"}}},
    // What cannot be read is no proof of a free disk.
    {.name = "TablesThatCannotBeRead",
     .mountinfo = std::nullopt,
     .swaps = std::nullopt,
     .expected = {{Kind::Unchecked, "sdb", "{proc}/self/mountinfo", "",
                   "sdb could not be checked: {proc}/self/mountinfo could not be read"},
                  {Kind::Unchecked, "sdb", "{proc}/swaps", "",
                   "sdb could not be checked: {proc}/swaps could not be read"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DiskUseTable, ::testing::ValuesIn(kUseCases),
                         [](const ::testing::TestParamInfo<UseCase>& useCase) { return useCase.param.name; });

TEST(DiskUse, WhatCannotBeReadIsNoProofOfAFreeDisk)
{
    FakeSysfs sysfs;
    sysfs.Write("proc/self/mountinfo", kSystemMounts);
    sysfs.Write("proc/swaps", kSwapsHeading);
    auto uses = [&sysfs](const std::string& disk) {
        return linux_host::DiskUses(sysfs.SysfsRoot(), sysfs.ProcRoot(), disk);
    };
    // No such disk; a name that is no node name is not looked up.
    EXPECT_EQ(uses("sdq"), std::vector<DiskUse>({{Kind::Unchecked, "sdq", sysfs.SysfsRoot() + "/block/sdq", {}}}));
    EXPECT_EQ(uses("../sda"),
              std::vector<DiskUse>({{Kind::Unchecked, "../sda", sysfs.SysfsRoot() + "/block/../sda", {}}}));
    // A partition without its number, a disk without its holders folder.
    sysfs.AddBlockDisk({"sdb", "8:16", {}, {{"sdb1", "", "1", {}}}});
    const std::string sdb = sysfs.SysfsRoot() + "/block/sdb";
    EXPECT_EQ(uses("sdb"), std::vector<DiskUse>({{Kind::Unchecked, "sdb1", sdb + "/sdb1/dev", {}}}));
    std::filesystem::remove(sdb + "/holders");
    EXPECT_EQ(linux_host::DiskUseText(uses("sdb").at(0)),
              "sdb could not be checked: " + sdb + "/holders could not be read");
    // A mount table longer than is read.
    sysfs.Write("proc/self/mountinfo", std::string(kSystemMounts) + std::string(std::size_t{5} << 20, '\n'));
    EXPECT_EQ(uses("sdb").at(0), (DiskUse{Kind::Unchecked, "sdb", sysfs.ProcRoot() + "/self/mountinfo", {}}));
}

// The disk at an address of a port, read afresh on each call.
TEST(DiskUse, LinuxHostReadsTheUsesOfTheDiskAtAnAddressEachTime)
{
    FakeSysfs sysfs;
    sysfs.AddHost(0, "ahci");
    sysfs.AddHost(3, "scsi_debug", "7");
    sysfs.AddDevice({"3:0:1:0", DiskInquiry("Linux", "scsi_debug", "0191"), true, "sg1", "sdb", "16384"});
    sysfs.AddDevice({"3:0:2:0", DiskInquiry("TAPEVEND", "SOME TAPE", "0001"), false, "sg2", "", ""});
    sysfs.AddBlockDisk({"sdb", "8:16", {}, {{"sdb1", "8:17", "1", {}}}});
    sysfs.Write("proc/self/mountinfo", kSystemMounts);
    sysfs.Write("proc/swaps", kSwapsHeading);
    const LinuxHost host(LinuxHostRoots{sysfs.SysfsRoot(), sysfs.DeviceRoot(), "6.1.0-test", sysfs.ProcRoot()},
                         std::make_shared<ScriptedSg>());

    EXPECT_TRUE(host.UsesOf(1, 0, 1).empty());
    sysfs.Write("proc/self/mountinfo", std::string(kSystemMounts) + "40 22 8:17 / /srv/data rw - xfs /dev/sdb1 rw\n");
    EXPECT_EQ(host.UsesOf(1, 0, 1), std::vector<DiskUse>({{Kind::Mounted, "sdb1", "/srv/data", {}}}));
    // No disk there: the tape, an empty address, a lun, a port past the last.
    EXPECT_TRUE(host.UsesOf(1, 0, 2).empty());
    EXPECT_TRUE(host.UsesOf(1, 0, 5).empty());
    EXPECT_TRUE(host.UsesOf(1, 0, 1, 1).empty());
    EXPECT_TRUE(host.UsesOf(0, 0, 1).empty());
    EXPECT_TRUE(host.UsesOf(2, 0, 1).empty());
}

TEST(SysfsText, DeviceNumbers)
{
    using linux_host::DeviceNumber;
    EXPECT_EQ(linux_host::ParseDeviceNumber("8:17\n"), (DeviceNumber{8, 17}));
    EXPECT_EQ(linux_host::ParseDeviceNumber(" 259:0 \n"), (DeviceNumber{259, 0}));
    EXPECT_EQ(linux_host::ParseDeviceNumber("4095:1048575"), (DeviceNumber{4095, 1048575}));
    for (const char* text : {"", "8", "8:", ":17", "8:17:0", "8 :17", "-8:17", "8:0x11", "4294967296:0"}) {
        EXPECT_FALSE(linux_host::ParseDeviceNumber(text)) << text;
    }
}

TEST(SysfsText, OctalEscapesOfTheProcTables)
{
    EXPECT_EQ(linux_host::DecodeOctalEscapes("/srv/my\\040data"), "/srv/my data");
    EXPECT_EQ(linux_host::DecodeOctalEscapes("\\011\\012\\134\\377"), std::string("\t\n\\\xff"));
    EXPECT_EQ(linux_host::DecodeOctalEscapes("/plain"), "/plain");
    for (const char* text : {"\\", "\\04", "a\\0", "\\400", "\\08x", "\\x20"}) {
        EXPECT_FALSE(linux_host::DecodeOctalEscapes(text)) << text;
    }
}

} // namespace
} // namespace veldrane::testing
