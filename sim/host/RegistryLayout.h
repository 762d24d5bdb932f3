// The registry a description implies: the SCSI device map of its ports, the
// service keys of its drivers, the disk configuration record, then the raw
// edits in the order given.
#pragma once

#include "sim/description/Description.h"
#include "sim/host/Registry.h"

namespace veldrane::sim {

constexpr const char* kScsiMapKey = "HARDWARE\\DEVICEMAP\\Scsi";
constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

// Throws DescriptionError when a raw edit deletes a key or value that is not
// there.
void BuildRegistry(const Description& description, Registry* registry);

} // namespace veldrane::sim
