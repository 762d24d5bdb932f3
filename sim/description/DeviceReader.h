// Reads one device of a bus from a host description: its INQUIRY identity, its
// host path and its behaviour (capacity, readiness, SMART, faults, and what it
// keeps over time: DeviceStateReader.h).
#pragma once

#include "sim/description/Description.h"
#include "sim/description/JsonReader.h"

namespace veldrane::sim {

// idePort: the device sits on an IDE channel (by the port's driver or controller).
DeviceSpec ReadDevice(const JsonNode& node, bool idePort);

// Sense data of a fault or a failure: {"key", "asc", "ascq"}.
SenseSpec ReadSense(const JsonNode& node);

// Whether a port's driver is one of the host's IDE channel drivers.
bool IsIdeDriver(const std::string& driver);

} // namespace veldrane::sim
