/*
 * Answers questions about the simulated volumes from the description, with the drive letter as the
 * key throughout. Drive mask, type and medium come straight from the volume's entry. The SCSI
 * address and the disk extents also connect a volume to the disks it lies on, the address by
 * searching the device units.
 */
#include "sim/host/Volumes.h"

#include <algorithm>
#include <cstring>

#include "common/Bytes.h"
#include "common/Status.h"
#include "sim/devices/HostDevices.h"
#include "windows/Access.h"
#include "windows/Records.h"

namespace veldrane::sim {

namespace {

uint32_t DriveTypeCode(VolumeType type)
{
    switch (type) {
    case VolumeType::Fixed:
        return kDriveFixed;
    case VolumeType::Removable:
        return kDriveRemovable;
    case VolumeType::Cdrom:
        return kDriveCdrom;
    case VolumeType::Remote:
        return kDriveRemote;
    case VolumeType::Ramdisk:
        return kDriveRamdisk;
    }
    return kDriveUnknown;
}

} // namespace

// Bit 0 stands for A, so volumes A and C give 1 + 4 = 5. Letters must be upper case, as a
// lower-case one would shift far beyond the 32 bits.
uint32_t DriveMaskOf(const MachineState& state)
{
    uint32_t mask = 0;
    for (const VolumeSpec& volume : state.description.volumes) mask |= 1u << (volume.letter - 'A');
    return mask;
}

uint32_t DriveTypeOf(const MachineState& state, const char* root)
{
    if (root == nullptr) return kDriveNoRootDir;
    const size_t length = std::strlen(root);
    // Accepts just "C:" and "C:\"; a longer path or one without the colon has no root here.
    if ((length != 2 && length != 3) || root[1] != ':' || (length == 3 && root[2] != '\\')) return kDriveNoRootDir;
    // Volume compares letters exactly, so a lower-case letter is raised first.
    const char letter = static_cast<char>(root[0] >= 'a' && root[0] <= 'z' ? root[0] - 'a' + 'A' : root[0]);
    const VolumeSpec* volume = state.Volume(letter);
    return volume != nullptr ? DriveTypeCode(volume->type) : kDriveNoRootDir;
}

// Takes the absolute path whose first character is the drive letter. An empty path or a letter
// without a volume counts as Writable, so callers go on to their own path errors.
VolumeMedium MediumOf(const MachineState& state, const std::string& normalized)
{
    const VolumeSpec* volume = normalized.empty() ? nullptr : state.Volume(normalized[0]);
    return volume != nullptr ? volume->medium : VolumeMedium::Writable;
}

// Tries the address given in the description, then a unit that stands for the volume itself, then
// the physical drive below it.
std::optional<ScsiAddressSpec> VolumeAddress(MachineState& state, char letter)
{
    const VolumeSpec* volume = state.Volume(letter);
    if (volume == nullptr) return std::nullopt;
    if (volume->address) return volume->address;
    const DeviceUnit* unit = UnitAt(state, DeviceName{DeviceKind::Volume, static_cast<uint32_t>(letter)});
    // Only a volume with a single extent can be traced to one disk; with several there is no
    // single address to give.
    if (unit == nullptr && volume->extents && volume->extents->size() == 1) {
        unit = UnitAt(state, DeviceName{DeviceKind::PhysicalDrive, volume->extents->front().disk});
    }
    if (unit == nullptr) return std::nullopt;
    return ScsiAddressSpec{static_cast<uint8_t>(unit->port), static_cast<uint8_t>(unit->bus),
                           static_cast<uint8_t>(unit->described->target), static_cast<uint8_t>(unit->described->lun)};
}

// Called with a device whose number is the character code of the drive letter. Writes the header
// first, then the extents only if all of them fit.
Status VolumeDiskExtents(MachineState& state, const DeviceName& device, ControlCall& call)
{
    using win::DiskExtent;
    using win::VolumeDiskExtentsHeader;
    const VolumeSpec* volume = state.Volume(static_cast<char>(device.number));
    if (volume == nullptr || !volume->extents) return status::kInvalidFunction;
    if (call.outSize < sizeof(VolumeDiskExtentsHeader)) return status::kInsufficientBuffer;
    const std::vector<ExtentSpec>& extents = *volume->extents;
    VolumeDiskExtentsHeader header{};
    header.numberOfDiskExtents = static_cast<uint32_t>(extents.size());
    StoreRecord(call.out, header);
    call.returned = sizeof header;
    // The header with the full count stays in the buffer, and returned covers just the header, so
    // the caller can work out the size to ask for next. The division rounds down to whole records,
    // and the size check above keeps the subtraction from wrapping.
    if (extents.size() > (call.outSize - sizeof header) / sizeof(DiskExtent)) return status::kMoreData;
    uint8_t* at = call.out + sizeof header;
    for (const ExtentSpec& extent : extents) {
        DiskExtent record{};
        record.diskNumber = extent.disk;
        record.startingOffset = extent.offset;
        record.extentLength = extent.length;
        StoreRecord(at, record);
        at += sizeof record;
    }
    call.returned = static_cast<uint32_t>(sizeof header + extents.size() * sizeof(DiskExtent));
    return status::kOk;
}

} // namespace veldrane::sim
