// The words the screens and messages show for codes. A code outside a table
// never fails: it gets the table's fallback text.
#pragma once

#include <cstdint>
#include <string>

namespace ombrelix {

// "UNKNOWN", "AMI", "MYLEX", "FIBER", "SCSI", "IDE", "IDAC"; "UNKNOWN" above 6.
const char* AdapterClassName(std::uint32_t adapterClass);
// The tool that takes a logical drive of this adapter class offline; "NONE"
// where there is none and above 6.
const char* ArrayToolName(std::uint32_t adapterClass);
// "DISK", "TAPE", ... for peripheral device types 0 to 9; "(v)" for others.
std::string DeviceTypeName(std::uint8_t deviceType);
// "Unknown", "Offline", ... "Failed"; "Unknown" below 0 and above 6.
const char* DriveStateName(std::int32_t state);
// Two digits below 100, "--" from 100 on (no level).
std::string RaidLevelText(std::uint32_t raidLevel);
// "-", "NONE", "UPDATE AVAILABLE", ...; "-" for a state the tool never sets.
const char* UpgradeStateText(std::uint32_t state);

} // namespace ombrelix
