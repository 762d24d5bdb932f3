// Control codes answered on a device's own host path: its SCSI address and
// its drive geometry.
#pragma once

#include "sim/devices/Devices.h"

namespace veldrane::sim {

// IOCTL_SCSI_GET_ADDRESS: SCSI_ADDRESS with its own length, the port, path,
// target and LUN; 122 when the output holds less. A volume answers its own
// address (see Volumes.h); 1 when it has none.
Status ScsiAddress(MachineState& state, const DeviceName& device, ControlCall& call);

// IOCTL_DISK_GET_DRIVE_GEOMETRY: DISK_GEOMETRY with media type fixed, or
// removable by the INQUIRY data; 21 for a device that is not ready (no medium,
// becoming ready or formatting), 122 for a short output.
Status DriveGeometry(MachineState& state, const DeviceName& device, ControlCall& call);

} // namespace veldrane::sim
