#include "sim/devices/DiskControls.h"

#include <algorithm>

#include "common/Bytes.h"
#include "windows/HostErrors.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"
#include "sim/host/Volumes.h"

namespace veldrane::sim {

namespace {

constexpr uint32_t kAddressLength = 8;
constexpr uint32_t kGeometryLength = 24;
constexpr uint32_t kMediaRemovable = 11;
constexpr uint32_t kMediaFixed = 12;
constexpr uint32_t kTracksPerCylinder = 255;
constexpr uint32_t kSectorsPerTrack = 63;
constexpr uint32_t kBytesPerSector = 512;

} // namespace

uint32_t ScsiAddress(MachineState& state, const DeviceName& device, ControlCall& call) {
    std::optional<ScsiAddressSpec> address;
    if (device.kind == DeviceKind::Volume) {
        address = VolumeAddress(state, static_cast<char>(device.number));
    } else if (const DeviceUnit* unit = UnitAt(state, device)) {
        address = ScsiAddressSpec{static_cast<uint8_t>(unit->port), static_cast<uint8_t>(unit->bus),
                                  static_cast<uint8_t>(unit->described->target), static_cast<uint8_t>(unit->described->lun)};
    }
    if (!address) return host_error::kInvalidFunction;
    if (call.outSize < kAddressLength) return host_error::kInsufficientBuffer;
    WriteLe32(call.out, kAddressLength);
    call.out[4] = address->port;
    call.out[5] = address->path;
    call.out[6] = address->target;
    call.out[7] = address->lun;
    call.returned = kAddressLength;
    return 0;
}

uint32_t DriveGeometry(MachineState& state, const DeviceName& device, ControlCall& call) {
    const DeviceUnit* unit = UnitAt(state, device);
    if (unit == nullptr) return host_error::kInvalidFunction;
    if (unit->Vanished()) return kSemaphoreTimeout;
    if (unit->described->notReady) return host_error::kNotReady;
    if (call.outSize < kGeometryLength) return host_error::kInsufficientBuffer;
    const uint32_t blocks = unit->described->capacityBlocks.value_or(0);
    std::fill_n(call.out, kGeometryLength, uint8_t{0});
    WriteLe32(call.out, blocks / (kTracksPerCylinder * kSectorsPerTrack)); // cylinders, low half
    WriteLe32(call.out + 8, unit->described->Removable() ? kMediaRemovable : kMediaFixed);
    WriteLe32(call.out + 12, kTracksPerCylinder);
    WriteLe32(call.out + 16, kSectorsPerTrack);
    WriteLe32(call.out + 20, kBytesPerSector);
    call.returned = kGeometryLength;
    return 0;
}

} // namespace veldrane::sim
