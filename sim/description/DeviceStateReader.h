// Reads what a device keeps and changes while it runs: its readiness at
// power-on, FORMAT UNIT, firmware download, mode pages, log pages and
// self-test.
#pragma once

#include "sim/description/Description.h"
#include "sim/description/JsonReader.h"

namespace veldrane::sim {

// "readiness", "format", "firmware", "modePages", "logPages" and "selfTest" of
// a device whose INQUIRY data and capacity are read already.
void ReadDeviceState(const JsonNode& node, DeviceSpec& device);

} // namespace veldrane::sim
