// IOCTL_SCSI_PASS_THROUGH of the simulated host: a 32-bit SCSI_PASS_THROUGH
// block with its sense and data areas in the same buffers. On a port handle
// the block's PathId, TargetId and Lun choose the device (87 when none is
// there); on a device's own handle they are ignored. The controller of the
// port (ControllerFamilies.h) may answer a command itself before any device
// sees it. The reply's DataTransferLength is what the data phase moved, as the
// port driver reports it: the data-in bytes given, or the data-out bytes the
// device took (none when it did not answer GOOD).
#pragma once

#include "sim/devices/Devices.h"

namespace veldrane::sim {

Status PassThrough(MachineState& state, const DeviceName& device, ControlCall& call);

} // namespace veldrane::sim
