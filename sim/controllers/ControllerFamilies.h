// The controller families of the simulated machine, one row each: the name a
// description gives, the reader of the rest of its "controller" object, and
// the handler of the port's miniport control calls (none: they answer 1, as
// on a port without a controller). A family whose model is not written yet
// reads only its name.
//
// A family plugs in by its row in ControllerFamilies.cpp: its reader (and its
// model's fields in ControllerSpec) in controllers/<family>/, its handler
// beside it.
#pragma once

#include "sim/controllers/Controller.h"
#include "sim/description/JsonReader.h"
#include "sim/devices/Devices.h"

namespace veldrane::sim {

using ControllerReader = void (*)(const JsonNode& node, ControllerSpec& controller);

struct ControllerFamilyRow {
    const char* name;
    ControllerFamily family;
    ControllerReader read;
    ControlHandler miniport; // IOCTL_SCSI_MINIPORT on the port; nullptr when the family has none
};

// The row of a family.
const ControllerFamilyRow& FamilyRow(ControllerFamily family);

// A port's "controller" object: "family" chooses the row, whose reader reads
// the rest.
ControllerSpec ReadController(const JsonNode& node);

} // namespace veldrane::sim
