// What makes a disk of the Linux host unsafe to write firmware to, read from
// the kernel each time it is asked (mounts and swap change):
//
//   <sysfs>/block/<disk>/dev                  the disk's number, "MAJ:MIN"
//   <sysfs>/block/<disk>/<part>/partition     present in each partition's folder
//   <sysfs>/block/<disk>/<part>/dev           the partition's number
//   <sysfs>/block/<disk>[/<part>]/holders/    the md and dm devices built on it
//   <sysfs>/block/dm-<n>/dm/name              a device-mapper volume's name
//   <proc>/self/mountinfo                     the mounts this process sees
//   <proc>/swaps                              the active swap areas
//
// A mount is on the disk or a partition when its device number is theirs, or
// when its source is "/dev/<name>" (file systems that show a number of their
// own, as btrfs does); a swap area when its path is "/dev/<name>". Every file
// is read with a bound; a table that cannot be read whole, a folder or number
// of the disk that cannot be read, is a use as well ("could not be checked"),
// so that a caller refusing a disk in use never takes an unread state for a
// free disk.
#pragma once

#include <string>
#include <vector>

#include "host/linux/SysfsText.h"

namespace veldrane::linux_host {

enum class DiskUseKind {
    Unchecked,    // detail: the file or folder that could not be read whole
    Mounted,      // detail: the mount point
    Swap,         // detail: the swap area's path
    RaidMember,   // detail: the software RAID device built on it ("md0")
    DeviceMapper, // detail: the device-mapper device ("dm-0"); volume: its name
    OtherHolder,  // detail: the name of another device built on it ("bcache0")
};

struct DiskUse {
    DiskUseKind kind = DiskUseKind::Unchecked;
    std::string device; // the disk ("sdb") or the partition ("sdb1") it is on
    std::string detail;
    std::string volume; // a device-mapper volume's name; empty when unreadable

    bool operator==(const DiskUse&) const = default;
};

// The uses of the disk named `disk` (its block device, "sdb") and of its
// partitions: by device (the disk, then its partitions by number), then in the
// order of the kinds above, then in the order the kernel lists them. None for a
// disk in no use.
std::vector<DiskUse> DiskUses(const std::string& sysfsRoot, const std::string& procRoot, const std::string& disk);

// The uses of the block device the SCSI device at `address` has now; none when
// it has no block device.
std::vector<DiskUse> DiskUsesAt(const std::string& sysfsRoot, const std::string& procRoot,
                                const DeviceAddress& address);

// One line of English: "sdb1 is mounted on /srv/data", "sdb2 is active swap",
// "sdb is a member of software RAID md0", "sdb1 is under device-mapper volume
// vg0-lv0 (dm-0)". Control characters are shown as "\ooo".
std::string DiskUseText(const DiskUse& use);

} // namespace veldrane::linux_host
