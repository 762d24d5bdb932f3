// The host's view of the storage devices: which device path leads to which
// device. Disks are "\\.\PhysicalDriveN", tapes "\\.\TAPEN", scanners
// "\\.\ScannerN", numbered in port, bus, target, lun order unless a device gives
// its number; a CD-ROM is reached by the volume letter it carries.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/devices/DeviceUnit.h"
#include "sim/host/MachineState.h"

namespace veldrane::sim {

// One unit per device of the description, with its host path. Throws
// DescriptionError when two devices claim one path or a device type has no
// numbered path.
std::vector<DeviceUnit> BuildUnits(const Description& description);

// A unit of a described device at power-on, at a bus of a port, without a
// host path.
DeviceUnit NewUnit(const DeviceSpec& device, uint32_t port, uint32_t bus);

// The device behind a device's own path (for a volume: the CD-ROM carrying its
// letter); nullptr when none.
DeviceUnit* UnitAt(MachineState& state, const DeviceName& device);
// The device at an address of a port; nullptr when none.
DeviceUnit* UnitOnPort(MachineState& state, uint32_t port, uint8_t path, uint8_t target, uint8_t lun);

// The member disk at a channel and target behind the controller of a port;
// nullptr when none.
DeviceUnit* MemberOnPort(MachineState& state, uint32_t port, uint8_t channel, uint8_t target);

// Whether the path opens: a port (unless its controller keeps its path
// closed), a device's own path, a volume.
bool DeviceExists(const MachineState& state, const DeviceName& device);

} // namespace veldrane::sim
