// The host's disk configuration record, the binary value "Information" of
// "SYSTEM\DISK", built from the description's "diskRegistry".
#pragma once

#include <vector>

#include "sim/Bytes.h"
#include "sim/description/Description.h"

namespace veldrane::sim {

constexpr const char* kDiskKey = "SYSTEM\\DISK";
constexpr const char* kDiskValue = "Information";

// Little-endian: a 44-byte header whose word at byte 12 is the offset of the
// disk list and at byte 16 its size; the list: 16-bit disk count, 2 reserved
// bytes, then per disk a 16-bit partition count, 2 reserved bytes, the 32-bit
// signature and 52 bytes per partition (fault-tolerance type word at 0, drive
// letter byte at 40, "assign letter" at 41, logical number at 42).
Bytes DiskConfigurationRecord(const std::vector<RegistryDiskSpec>& disks);

} // namespace veldrane::sim
