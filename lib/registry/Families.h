// The adapter families, one row each: which adapter object serves a port of the
// family, which reader reads its controller's configuration, how its adapters
// are numbered, whether it has logical drives, whether its disks are IDE disks
// and how a firmware image reaches them. Shared code asks the row, never the
// class. A family is a folder under lib/adapters/ with its adapter, request
// functions and configuration reader; adding one means adding its row here
// (and its port drivers to lib/ports/DriverTable.cpp).
#pragma once

#include "adapters/Adapter.h"
#include "adapters/ArrayConfig.h"

#include <cstdint>
#include <memory>

namespace veldrane {

// The family of an adapter class: its low 28 bits.
constexpr uint32_t kClassMask = 0x0FFFFFFF;
constexpr uint32_t FamilyOfClass(uint32_t adapterClass) { return adapterClass & kClassMask; }

using AdapterMaker = Adapter* (*)(const AdapterContext&, uint32_t port, uint32_t transferSize);
using ConfigMaker = ArrayConfig* (*)(const AdapterContext&);

struct Family {
    uint32_t adapterClass;
    AdapterMaker makeAdapter;
    ConfigMaker makeConfig;
    // Numbered among all adapters (true) or among the adapters of its own
    // class (false).
    bool numberedAmongAll;
    bool hasLogicalDrives;
    // Its disks are IDE disks: no SCSI target exercise in the readiness check.
    bool ideDisks;
    // The bytes one WRITE BUFFER carries when the drive takes its image in
    // chunks; 0 when the family takes no firmware download.
    uint32_t downloadChunk;
};

// The chunk of the families whose adapters take a chunked download whole.
constexpr uint32_t kDownloadChunk = 32768;
// A Mylex controller passes at most 2 KiB of data per request.
constexpr uint32_t kMylexDownloadChunk = 2048;

// The row of the class's family; a family without a row of its own gets the
// row for unlisted classes (generic adapter, plain configuration, numbered
// within its class, with logical drives).
const Family& FamilyOf(uint32_t adapterClass);

} // namespace veldrane
