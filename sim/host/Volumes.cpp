#include "sim/host/Volumes.h"

#include <algorithm>
#include <cstring>

#include "common/Bytes.h"
#include "host/Host.h"
#include "windows/HostErrors.h"
#include "sim/devices/HostDevices.h"

namespace veldrane::sim {

namespace {

constexpr uint32_t kExtentsHeader = 8;
constexpr uint32_t kExtentSize = 24;

uint32_t DriveTypeCode(VolumeType type) {
    switch (type) {
    case VolumeType::Fixed: return kDriveFixed;
    case VolumeType::Removable: return kDriveRemovable;
    case VolumeType::Cdrom: return kDriveCdrom;
    case VolumeType::Remote: return kDriveRemote;
    case VolumeType::Ramdisk: return kDriveRamdisk;
    }
    return kDriveUnknown;
}

void WriteLe64(uint8_t* p, uint64_t value) {
    WriteLe32(p, static_cast<uint32_t>(value));
    WriteLe32(p + 4, static_cast<uint32_t>(value >> 32));
}

} // namespace

uint32_t DriveMaskOf(const MachineState& state) {
    uint32_t mask = 0;
    for (const VolumeSpec& volume : state.description.volumes) mask |= 1u << (volume.letter - 'A');
    return mask;
}

uint32_t DriveTypeOf(const MachineState& state, const char* root) {
    if (root == nullptr) return kDriveNoRootDir;
    const size_t length = std::strlen(root);
    if ((length != 2 && length != 3) || root[1] != ':' || (length == 3 && root[2] != '\\')) return kDriveNoRootDir;
    const char letter = static_cast<char>(root[0] >= 'a' && root[0] <= 'z' ? root[0] - 'a' + 'A' : root[0]);
    const VolumeSpec* volume = state.Volume(letter);
    return volume != nullptr ? DriveTypeCode(volume->type) : kDriveNoRootDir;
}

std::optional<ScsiAddressSpec> VolumeAddress(MachineState& state, char letter) {
    const VolumeSpec* volume = state.Volume(letter);
    if (volume == nullptr) return std::nullopt;
    if (volume->address) return volume->address;
    const DeviceUnit* unit = UnitAt(state, DeviceName{DeviceKind::Volume, static_cast<uint32_t>(letter)});
    if (unit == nullptr && volume->extents && volume->extents->size() == 1) {
        unit = UnitAt(state, DeviceName{DeviceKind::PhysicalDrive, volume->extents->front().disk});
    }
    if (unit == nullptr) return std::nullopt;
    return ScsiAddressSpec{static_cast<uint8_t>(unit->port), static_cast<uint8_t>(unit->bus),
                           static_cast<uint8_t>(unit->described->target), static_cast<uint8_t>(unit->described->lun)};
}

uint32_t VolumeDiskExtents(MachineState& state, const DeviceName& device, ControlCall& call) {
    const VolumeSpec* volume = state.Volume(static_cast<char>(device.number));
    if (volume == nullptr || !volume->extents) return host_error::kInvalidFunction;
    if (call.outSize < kExtentsHeader) return host_error::kInsufficientBuffer;
    const std::vector<ExtentSpec>& extents = *volume->extents;
    std::fill_n(call.out, kExtentsHeader, uint8_t{0});
    WriteLe32(call.out, static_cast<uint32_t>(extents.size()));
    call.returned = kExtentsHeader;
    if (extents.size() > (call.outSize - kExtentsHeader) / kExtentSize) return host_error::kMoreData;
    for (size_t i = 0; i < extents.size(); ++i) {
        uint8_t* at = call.out + kExtentsHeader + i * kExtentSize;
        std::fill_n(at, kExtentSize, uint8_t{0});
        WriteLe32(at, extents[i].disk);
        WriteLe64(at + 8, extents[i].offset);
        WriteLe64(at + 16, extents[i].length);
    }
    call.returned = static_cast<uint32_t>(kExtentsHeader + extents.size() * kExtentSize);
    return 0;
}

} // namespace veldrane::sim
