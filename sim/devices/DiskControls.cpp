/*
 * Answers address and geometry requests by resolving the path to a unit or volume and passing
 * plain values to the reply builders. Those also get the output buffer, its size and the returned
 * count, so the size check is left to them.
 */
#include "sim/devices/DiskControls.h"

#include "common/Status.h"
#include "host/answers/DiskReplies.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"
#include "sim/host/Volumes.h"

namespace veldrane::sim {

Status ScsiAddress(MachineState& state, const DeviceName& device, ControlCall& call)
{
    std::optional<ScsiAddressSpec> address;
    if (device.kind == DeviceKind::Volume) {
        // For a volume, device.number holds the drive letter as a character code, not an index.
        address = VolumeAddress(state, static_cast<char>(device.number));
    } else if (const DeviceUnit* unit = UnitAt(state, device)) {
        address =
            ScsiAddressSpec{static_cast<uint8_t>(unit->port), static_cast<uint8_t>(unit->bus),
                            static_cast<uint8_t>(unit->described->target), static_cast<uint8_t>(unit->described->lun)};
    }
    if (!address) return status::kInvalidFunction;
    const DiskAddress reply{address->port, address->path, address->target, address->lun};
    return ScsiAddressReply(reply, call.out, call.outSize, &call.returned);
}

Status DriveGeometry(MachineState& state, const DeviceName& device, ControlCall& call)
{
    DeviceUnit* unit = UnitAt(state, device);
    if (unit == nullptr) return status::kInvalidFunction;
    // Tested before readiness, so a device that has vanished times out even if it would also be
    // not ready.
    if (unit->Vanished()) return status::kSemTimeout;
    if (!MediumReady(*unit, state.elapsedMilliseconds)) return status::kNotReady;
    // A device described without a capacity reports on 0 blocks.
    const uint32_t blocks = unit->described->capacityBlocks.value_or(0);
    return DriveGeometryReply(blocks, unit->described->Removable(), call.out, call.outSize, &call.returned);
}

} // namespace veldrane::sim
