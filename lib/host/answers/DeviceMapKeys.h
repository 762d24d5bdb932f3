// The registry keys of the host's SCSI device map and driver services, laid
// out as the library's port table and driver version reader find them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/answers/RegistryTree.h"

namespace veldrane {

constexpr const char* kScsiMapKey = "HARDWARE\\DEVICEMAP\\Scsi";
constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

// "Scsi Port <port>" with its "Driver" text (none when driver is empty), one
// "Scsi Bus <n>" per bus, and below "Scsi Bus 0" one "Initiator ID <id>" key
// per id.
void AddScsiPortKeys(RegistryTree& tree, uint32_t port, const std::optional<std::string>& driver, std::size_t busCount,
                     const std::vector<uint32_t>& initiatorIds);

} // namespace veldrane
