/*
 * Dispatches a device control call through a constant table keyed by device kind and control code.
 * The access check comes first, then the table is scanned from the top and the first matching
 * row's handler produces the status. Handlers receive the machine state, the path and the call
 * unchanged, so a new code for a kind needs only a row and a handler.
 */
#include "sim/devices/Devices.h"

#include "common/Status.h"
#include "sim/controllers/idac/IdacController.h"
#include "sim/devices/DiskControls.h"
#include "sim/devices/PortDevice.h"
#include "sim/devices/ScsiPassThrough.h"
#include "sim/devices/SmartDevice.h"
#include "sim/host/Volumes.h"
#include "windows/ControlCodes.h"

namespace veldrane::sim {

namespace {

struct ControlRoute {
    DeviceKind kind;
    uint32_t code;
    ControlHandler handler;
};

// A code is answered only for the kinds that have a row for it: DriveGeometry is listed for drives
// and tapes, so the same code on a scanner path ends in kInvalidFunction. The two SMART drive
// codes share one handler, which still has call.code to tell them apart.
constexpr ControlRoute kRoutes[] = {
    {DeviceKind::ScsiPort, win::kIoctlScsiGetInquiryData, &PortInquiryData},
    {DeviceKind::ScsiPort, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::ScsiPort, win::kIoctlScsiMiniport, &PortMiniport},
    {DeviceKind::PhysicalDrive, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::PhysicalDrive, win::kIoctlScsiGetAddress, &ScsiAddress},
    {DeviceKind::PhysicalDrive, win::kIoctlDiskGetDriveGeometry, &DriveGeometry},
    {DeviceKind::PhysicalDrive, win::kSmartGetVersion, &SmartVersion},
    {DeviceKind::PhysicalDrive, win::kSmartSendDriveCommand, &SmartCommand},
    {DeviceKind::PhysicalDrive, win::kSmartRcvDriveData, &SmartCommand},
    {DeviceKind::Tape, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::Tape, win::kIoctlScsiGetAddress, &ScsiAddress},
    {DeviceKind::Tape, win::kIoctlDiskGetDriveGeometry, &DriveGeometry},
    {DeviceKind::Scanner, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::Scanner, win::kIoctlScsiGetAddress, &ScsiAddress},
    {DeviceKind::Volume, win::kIoctlScsiPassThrough, &PassThrough},
    {DeviceKind::Volume, win::kIoctlScsiGetAddress, &ScsiAddress},
    {DeviceKind::Volume, win::kIoctlVolumeGetDiskExtents, &VolumeDiskExtents},
    {DeviceKind::RaidDriver, win::kIoctlIdacRequest, &IdacDriverRequest},
};

} // namespace

Status DeviceControl(MachineState& state, const DeviceName& device, ControlCall& call)
{
    // Checked before the lookup, so a call without the needed access answers kAccessDenied even
    // where the kind has no row for the code.
    if (!ControlAllowed(call.code, call.access)) return status::kAccessDenied;
    for (const ControlRoute& route : kRoutes) {
        if (route.kind == device.kind && route.code == call.code) return route.handler(state, device, call);
    }
    return status::kInvalidFunction;
}

} // namespace veldrane::sim
