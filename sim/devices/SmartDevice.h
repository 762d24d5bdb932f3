// ATA SMART of IDE disks, through the host's SMART control codes on the disk's
// own path (GETVERSIONINPARAMS, SENDCMDINPARAMS and SENDCMDOUTPARAMS of the
// Windows driver kit). Devices that are not IDE answer 1 to all three.
//
// Every SMART reply starts with SENDCMDOUTPARAMS: the buffer size, then where
// DRIVERSTATUS lies the drive's output registers in the order of the request's
// IDEREGS (error, sector count, sector number, cylinder low, cylinder high,
// drive/head, status, 0), so an error-free reply shows 0 in the driver and IDE
// error bytes; the data follows. Cylinder low/high carry 4Fh/C2h, or F4h/2Ch
// for a drive that predicts a failure.
#pragma once

#include "sim/devices/Devices.h"

namespace veldrane::sim {

// GETVERSIONINPARAMS: version 1, revision 1, the IDE device map bit
// of the drive, capabilities: 1 (ATA identify), plus 4 when it has SMART.
Status SmartVersion(MachineState& state, const DeviceName& device, ControlCall& call);
// SMART_SEND_DRIVE_COMMAND with feature D8h (enable) or DAh (return status;
// the registers are also in the data area), SMART_RCV_DRIVE_DATA with D0h (read
// data) or D1h (read thresholds, 512 bytes each). The request must carry the
// SMART command B0h with cylinder 4Fh/C2h and a feature of its code, else 87;
// 1 for a drive without SMART; 122 for an output too small for the reply.
Status SmartCommand(MachineState& state, const DeviceName& device, ControlCall& call);

} // namespace veldrane::sim
