// Control codes answered by a SCSI port device ("\\.\SCSI%d:").
#pragma once

#include "sim/devices/Devices.h"

namespace veldrane::sim {

// IOCTL_SCSI_GET_INQUIRY_DATA: the port's inquiry cache; 122 when the output
// cannot hold it all.
Status PortInquiryData(MachineState& state, const DeviceName& device, ControlCall& call);

// IOCTL_SCSI_MINIPORT: answered by the port's controller family
// (ControllerFamilies.h); 1 when the port has no controller or its family
// speaks no miniport requests.
Status PortMiniport(MachineState& state, const DeviceName& device, ControlCall& call);

} // namespace veldrane::sim
