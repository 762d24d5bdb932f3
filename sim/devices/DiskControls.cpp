#include "sim/devices/DiskControls.h"

#include "common/Bytes.h"
#include "common/Status.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"
#include "sim/host/Volumes.h"
#include "windows/Records.h"

namespace veldrane::sim {

namespace {

constexpr uint32_t kTracksPerCylinder = 255;
constexpr uint32_t kSectorsPerTrack = 63;
constexpr uint32_t kBytesPerSector = 512;

} // namespace

uint32_t ScsiAddress(MachineState& state, const DeviceName& device, ControlCall& call)
{
    std::optional<ScsiAddressSpec> address;
    if (device.kind == DeviceKind::Volume) {
        address = VolumeAddress(state, static_cast<char>(device.number));
    } else if (const DeviceUnit* unit = UnitAt(state, device)) {
        address =
            ScsiAddressSpec{static_cast<uint8_t>(unit->port), static_cast<uint8_t>(unit->bus),
                            static_cast<uint8_t>(unit->described->target), static_cast<uint8_t>(unit->described->lun)};
    }
    if (!address) return status::kInvalidFunction;
    if (call.outSize < sizeof(win::ScsiAddress)) return status::kInsufficientBuffer;
    win::ScsiAddress reply{};
    reply.length = sizeof reply;
    reply.portNumber = address->port;
    reply.pathId = address->path;
    reply.targetId = address->target;
    reply.lun = address->lun;
    StoreRecord(call.out, reply);
    call.returned = sizeof reply;
    return 0;
}

uint32_t DriveGeometry(MachineState& state, const DeviceName& device, ControlCall& call)
{
    DeviceUnit* unit = UnitAt(state, device);
    if (unit == nullptr) return status::kInvalidFunction;
    if (unit->Vanished()) return status::kSemTimeout;
    if (!MediumReady(*unit, state.elapsedMilliseconds)) return status::kNotReady;
    if (call.outSize < sizeof(win::DiskGeometry)) return status::kInsufficientBuffer;
    const uint32_t blocks = unit->described->capacityBlocks.value_or(0);
    win::DiskGeometry geometry{};
    geometry.cylinders = blocks / (kTracksPerCylinder * kSectorsPerTrack);
    geometry.mediaType = unit->described->Removable() ? win::kMediaRemovable : win::kMediaFixed;
    geometry.tracksPerCylinder = kTracksPerCylinder;
    geometry.sectorsPerTrack = kSectorsPerTrack;
    geometry.bytesPerSector = kBytesPerSector;
    StoreRecord(call.out, geometry);
    call.returned = sizeof geometry;
    return 0;
}

} // namespace veldrane::sim
