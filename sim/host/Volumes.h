// The host's volumes: the logical drive mask, drive types, what a volume's
// medium lets file calls do, and the control codes of a volume's device path
// "\\.\X:".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/devices/Devices.h"

namespace veldrane::sim {

// Bit n for the letter A + n of every volume.
uint32_t DriveMaskOf(const MachineState& state);
// GetDriveTypeA of a root such as "C:\" (also "C:"): the volume's type, or
// "no root directory".
uint32_t DriveTypeOf(const MachineState& state, const char* root);

// The medium under a normalized path "X:\..."; writable for a letter that is
// no volume of the description.
VolumeMedium MediumOf(const MachineState& state, const std::string& normalized);

// The SCSI address a volume answers: the one it gives; else that of the CD-ROM
// carrying its letter; else, for a volume on one extent, that of the extent's
// disk. None otherwise.
std::optional<ScsiAddressSpec> VolumeAddress(MachineState& state, char letter);

// IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS: VOLUME_DISK_EXTENTS, the extent count
// and one DISK_EXTENT per extent. More extents than fit: 234 with the count
// filled. A volume that cannot report extents answers 1.
Status VolumeDiskExtents(MachineState& state, const DeviceName& device, ControlCall& call);

} // namespace veldrane::sim
