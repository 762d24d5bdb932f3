// Reads one device of a bus from a host description: its INQUIRY identity, its
// host path and its behaviour (capacity, readiness, SMART, faults, and what it
// keeps over time: DeviceStateReader.h).
#pragma once

#include <initializer_list>
#include <string_view>

#include "sim/description/Description.h"
#include "sim/description/JsonReader.h"

namespace veldrane::sim {

// idePort: the device sits on an IDE channel (by the port's driver or controller).
DeviceSpec ReadDevice(const JsonNode& node, bool idePort);

// A disk behind an array controller, known by an address of the controller's
// own (addressFields, which the caller reads): the fields of a device but
// those only the host sees (lun, cached, claimed, number, volume, hostPath,
// ata, smart). Its target is left for the caller to set.
DeviceSpec ReadMemberDevice(const JsonNode& node, std::initializer_list<std::string_view> addressFields);

// An operation code or another one-byte code: an integer 0..255 or hex text
// such as "0x25".
uint8_t ReadOpcode(const JsonNode& node);

// Sense data of a fault or a failure: {"key", "asc", "ascq"}.
SenseSpec ReadSense(const JsonNode& node);

// Whether a port's driver is one of the host's IDE channel drivers.
bool IsIdeDriver(const std::string& driver);

} // namespace veldrane::sim
