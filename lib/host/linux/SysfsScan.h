// The running system's SCSI hosts and devices, read once from sysfs: what the
// Linux host answers its registry, inquiry cache and disk calls from.
//
//   <sysfs>/class/scsi_host/host<N>/proc_name   the driver of SCSI host N
//   <sysfs>/class/scsi_host/host<N>/this_id     the adapter's own id (-1: none)
//   <sysfs>/bus/scsi/devices/<H:C:T:L>/         one per device:
//       inquiry       its INQUIRY data as the kernel read them
//       driver        a link when a driver (sd, sr, st, ...) is bound
//       scsi_generic/ the name of its generic node (sgN)
//       block/        the name of its block device (sdX), with size and removable
//   <sysfs>/module/<driver>/version             the driver module's version
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/linux/SysfsText.h"

namespace veldrane::linux_host {

// The most INQUIRY data a device gives: its additional length is one byte.
constexpr std::size_t kMaxInquiryLength = 5 + 255;

struct ScsiUnit {
    DeviceAddress address;
    std::vector<uint8_t> inquiry; // as many bytes as sysfs gave, at most kMaxInquiryLength
    bool claimed = false;
    std::string genericNode; // "sg3"; empty when the device has none
    std::string blockDevice; // "sda"; empty when it is no disk
    uint64_t sectors = 0;    // the block device's size in 512-byte sectors
    bool removable = false;
};

struct ScsiPort {
    uint32_t hostNumber = 0;
    std::string driver;          // proc_name; empty when unreadable
    int32_t initiatorId = -1;    // this_id; -1 when sysfs gives none
    uint32_t busCount = 1;       // the highest channel of its devices + 1
    std::vector<ScsiUnit> units; // in channel, target, lun order; addresses past 255 left out
};

struct DiskRef {
    std::size_t port = 0; // index into ports
    std::size_t unit = 0; // index into that port's units
};

struct SysfsSnapshot {
    std::vector<ScsiPort> ports; // in host number order: port n is the n-th host
    std::vector<DiskRef> disks;  // the block devices, in port, channel, target, lun order
};

// Reads the tree below sysfsRoot. Unreadable attributes leave their field at
// its default; names that are not the kernel's forms are skipped.
SysfsSnapshot ReadSysfs(const std::string& sysfsRoot);

// The names in a folder, sorted, without "." and ".."; nothing when it cannot
// be opened.
std::optional<std::vector<std::string>> FolderNames(const std::string& path);

// A bounded read of a whole small file: at most limit bytes; false when it
// cannot be opened or read.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string* content);

} // namespace veldrane::linux_host
