/*
 * Turns the description's devices into run-time units and finds them again by host path or by
 * address. BuildUnits creates the units, sorts them by address and only then numbers them, because
 * the free numbers follow that order. The lookups are linear scans that return pointers into the
 * machine's own vectors, so these pointers hold only while the vectors are not resized.
 */
#include "sim/devices/HostDevices.h"

#include <algorithm>
#include <set>
#include <string>

#include "scsi/Layout.h"
#include "sim/controllers/idac/IdacController.h"

namespace veldrane::sim {

namespace {

// An empty result means the type has no numbered path. It compares unequal to every kind, so
// NumberKind passes over such devices.
std::optional<DeviceKind> NumberedKind(const DeviceSpec& device)
{
    switch (device.PeripheralType()) {
    case scsi::inquiry::kTypeDisk:
        return DeviceKind::PhysicalDrive;
    case scsi::inquiry::kTypeTape:
        return DeviceKind::Tape;
    case scsi::inquiry::kTypeScanner:
        return DeviceKind::Scanner;
    default:
        return std::nullopt;
    }
}

// Gives every device of one kind that has no number of its own the lowest
// number nobody has taken, in unit order.
void NumberKind(std::vector<DeviceUnit>& units, DeviceKind kind)
{
    // Two passes: the numbers given in the description are reserved first, so that an automatic
    // number cannot take one that a later unit claims. With three disks of which the second claims
    // 0, the first gets 1 and the third gets 2.
    std::set<uint32_t> taken;
    for (DeviceUnit& unit : units) {
        // A device without a host path is skipped in both passes and so uses up no number.
        if (!unit.described->hostPath || NumberedKind(*unit.described) != kind || !unit.described->number) continue;
        if (!taken.insert(*unit.described->number).second) {
            throw DescriptionError(unit.described->place + "/number",
                                   "number " + std::to_string(*unit.described->number) + " is already taken");
        }
        unit.path = DeviceName{kind, *unit.described->number};
    }
    uint32_t next = 0;
    for (DeviceUnit& unit : units) {
        if (!unit.described->hostPath || NumberedKind(*unit.described) != kind || unit.described->number) continue;
        while (taken.count(next) != 0) ++next;
        taken.insert(next);
        unit.path = DeviceName{kind, next};
    }
}

} // namespace

DeviceUnit NewUnit(const DeviceSpec& device, uint32_t port, uint32_t bus)
{
    DeviceUnit unit;
    // The unit keeps a pointer, not a copy: the description must outlive it and its device lists
    // must not be reallocated.
    unit.described = &device;
    unit.port = port;
    unit.bus = bus;
    // One counter per fault at the same index as in device.faults; both lists must keep that
    // length.
    unit.faultsPassed.assign(device.faults.size(), 0);
    unit.faultsUsed.assign(device.faults.size(), 0);
    unit.state = InitialState(device);
    return unit;
}

std::vector<DeviceUnit> BuildUnits(const Description& description)
{
    std::vector<DeviceUnit> units;
    for (const PortSpec& port : description.ports) {
        for (uint32_t bus = 0; bus < port.buses.size(); ++bus) {
            for (const DeviceSpec& device : port.buses[bus].devices) {
                // Refused even when the device has no host path, since the number could never be
                // used.
                if (device.number && !NumberedKind(device)) {
                    throw DescriptionError(device.place + "/number",
                                           "only disks, tapes and scanners have numbered host paths");
                }
                DeviceUnit unit = NewUnit(device, port.number, bus);
                if (device.hostPath && device.volume)
                    unit.path = DeviceName{DeviceKind::Volume, static_cast<uint32_t>(*device.volume)};
                units.push_back(std::move(unit));
            }
        }
    }
    // Devices at the same address keep their description order, and UnitOnPort then finds the
    // first of them.
    std::stable_sort(units.begin(), units.end(), [](const DeviceUnit& a, const DeviceUnit& b) {
        if (a.port != b.port) return a.port < b.port;
        if (a.bus != b.bus) return a.bus < b.bus;
        if (a.described->target != b.described->target) return a.described->target < b.described->target;
        return a.described->lun < b.described->lun;
    });
    // Each kind is numbered from 0 on its own, so a disk and a tape can both be number 0.
    for (DeviceKind kind : {DeviceKind::PhysicalDrive, DeviceKind::Tape, DeviceKind::Scanner}) NumberKind(units, kind);
    return units;
}

DeviceUnit* UnitAt(MachineState& state, const DeviceName& device)
{
    for (DeviceUnit& unit : state.units) {
        // A unit without a path never matches, because an empty optional differs from any name.
        if (unit.path == device) return &unit;
    }
    return nullptr;
}

DeviceUnit* UnitOnPort(MachineState& state, uint32_t port, uint8_t path, uint8_t target, uint8_t lun)
{
    for (DeviceUnit& unit : state.units) {
        if (unit.port == port && unit.bus == path && unit.described->target == target && unit.described->lun == lun)
            return &unit;
    }
    return nullptr;
}

DeviceUnit* MemberOnPort(MachineState& state, uint32_t port, uint8_t channel, uint8_t target)
{
    // Members are kept apart from the units the host sees, so UnitAt and UnitOnPort do not find
    // them. The LUN is not compared here.
    for (DeviceUnit& unit : state.members) {
        if (unit.port == port && unit.bus == channel && unit.described->target == target) return &unit;
    }
    return nullptr;
}

bool DeviceExists(const MachineState& state, const DeviceName& device)
{
    switch (device.kind) {
    case DeviceKind::ScsiPort: {
        const PortSpec* port = state.Port(device.number);
        return port != nullptr && (!port->controller || port->controller->portPath);
    }
    case DeviceKind::Volume:
        return state.Volume(static_cast<char>(device.number)) != nullptr;
    case DeviceKind::RaidDriver:
        return IdacDriverExists(state, device.number);
    case DeviceKind::PhysicalDrive:
    case DeviceKind::Tape:
    case DeviceKind::Scanner:
        // Vanished() is not consulted: the path of a vanished device still counts as existing, and
        // the loss shows in the commands sent to it.
        return std::any_of(state.units.begin(), state.units.end(),
                           [&](const DeviceUnit& unit) { return unit.path == device; });
    }
    return false;
}

} // namespace veldrane::sim
