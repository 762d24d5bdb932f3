// Reads the volumes of a host description and its disk configuration record.
#pragma once

#include "sim/description/Description.h"
#include "sim/description/JsonReader.h"

namespace veldrane::sim {

// "volumes": adds each volume, then a CD-ROM volume for every CD-ROM device
// that carries a letter no volume names. Needs the ports read first.
void ReadVolumes(const JsonNode& root, Description& d);

// "diskRegistry": the disks of the host's disk configuration record.
void ReadDiskRegistry(const JsonNode& root, Description& d);

} // namespace veldrane::sim
