// The registry a description implies: the SCSI device map of its ports, the
// service keys of its drivers, the disk configuration record, then the raw
// edits in the order given.
#pragma once

#include "host/answers/RegistryTree.h"
#include "sim/description/Description.h"

namespace veldrane::sim {

// Throws DescriptionError when a raw edit deletes a key or value that is not
// there.
void BuildRegistry(const Description& description, RegistryTree* registry);

} // namespace veldrane::sim
