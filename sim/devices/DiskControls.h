// Control codes answered on a device's own host path: its SCSI address and
// its drive geometry.
#pragma once

#include "sim/devices/Devices.h"

namespace veldrane::sim {

constexpr uint32_t kIoctlScsiGetAddress = 0x41018;
constexpr uint32_t kIoctlDiskGetDriveGeometry = 0x70000;

// IOCTL_SCSI_GET_ADDRESS: SCSI_ADDRESS {Length 8, PortNumber, PathId,
// TargetId, Lun}; 122 when the output holds less. A volume answers its own
// address (see Volumes.h); 1 when it has none.
uint32_t ScsiAddress(MachineState& state, const DeviceName& device, ControlCall& call);

// IOCTL_DISK_GET_DRIVE_GEOMETRY: DISK_GEOMETRY (24 bytes) with media type 12
// (fixed) or 11 (removable, from the INQUIRY data); 21 for a device that is
// not ready, 122 for a short output.
uint32_t DriveGeometry(MachineState& state, const DeviceName& device, ControlCall& call);

} // namespace veldrane::sim
