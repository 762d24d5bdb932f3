// The host's disk configuration record, the binary value "Information" of
// "SYSTEM\DISK", built from the description's "diskRegistry".
#pragma once

#include <vector>

#include "sim/Bytes.h"
#include "sim/description/Description.h"

namespace veldrane::sim {

constexpr const char* kDiskKey = "SYSTEM\\DISK";
constexpr const char* kDiskValue = "Information";

// The record header, then the disk list right behind it: the disk count, then
// per disk its partition count, its signature and its partitions, each with
// its fault-tolerance type, drive letter (marked to be assigned when there is
// one) and its number counted from 1.
Bytes DiskConfigurationRecord(const std::vector<RegistryDiskSpec>& disks);

} // namespace veldrane::sim
