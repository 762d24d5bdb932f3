// The controller families of the simulated machine, one row each: the name a
// description gives, the reader of the rest of its "controller" object, the
// handler of the port's miniport control calls (none: they answer 1, as on a
// port without a controller), the commands of a pass-through that the
// controller answers itself, and the disks behind it that the host does not
// see. A family whose model is not written yet reads only its name.
//
// A family plugs in by its row in ControllerFamilies.cpp: its reader (and its
// model's fields in ControllerSpec) in controllers/<family>/, its handlers
// beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/Bytes.h"
#include "sim/controllers/Controller.h"
#include "sim/description/JsonReader.h"
#include "sim/devices/Devices.h"
#include "sim/devices/ScsiDevice.h"

namespace veldrane::sim {

using ControllerReader = void (*)(const JsonNode& node, ControllerSpec& controller);

// A pass-through command to a port, through the port's path or the path of a
// unit on it, before any unit takes it.
struct ControllerCommand {
    const ControllerSpec& controller;
    uint32_t port;
    const Bytes& cdbField; // the block's whole CDB field, 16 bytes, whatever its CdbLength
    const Bytes& dataOut;  // the bytes the host sends
    uint32_t room;         // how many data-in bytes the host takes
    uint64_t now;          // the machine's virtual time
};

// The controller's own answer to a command, with *logged the command bytes it
// read (for the log); nullopt when the command goes on to the unit at its
// address.
using PassThroughHook = std::optional<CommandOutcome> (*)(MachineState& state, const ControllerCommand& command,
                                                          Bytes* logged);

// The disks behind the controller of a port that the host does not see, as
// units of that port whose bus is their channel.
using MemberUnits = std::vector<DeviceUnit> (*)(const ControllerSpec& controller, uint32_t port);

struct ControllerFamilyRow {
    const char* name;
    ControllerFamily family;
    ControllerReader read;
    ControlHandler miniport;     // IOCTL_SCSI_MINIPORT on the port; nullptr when the family has none
    PassThroughHook passThrough; // consulted before a pass-through reaches a unit; nullptr: never
    MemberUnits members;         // nullptr: none
};

// The row of a family.
const ControllerFamilyRow& FamilyRow(ControllerFamily family);

// A port's "controller" object: "family" chooses the row, whose reader reads
// the rest.
ControllerSpec ReadController(const JsonNode& node);

// The answer of the controller of the port to a pass-through command it takes
// itself, as PassThroughHook; nullopt for a port without such a controller.
std::optional<CommandOutcome> ControllerAnswer(MachineState& state, uint32_t port, const Bytes& cdbField,
                                               const Bytes& dataOut, uint32_t room, Bytes* logged);

// The member disks behind the controllers of every port of the description.
std::vector<DeviceUnit> BuildMembers(const Description& description);

} // namespace veldrane::sim
