// The adapter families, one row each: the port drivers that make a port one of
// the family, which adapter object serves the port, which reader reads its
// controller's configuration, how its adapters are numbered, whether it has
// logical drives, whether its disks are IDE disks and how a firmware image
// reaches them. Shared code asks the row, never the class. A family is a
// folder under lib/adapters/ with its adapter, request functions and
// configuration reader; adding one means adding its row here.
#pragma once

#include "adapters/Adapter.h"
#include "adapters/ArrayConfig.h"
#include "ports/DriverTable.h"

#include <cstdint>
#include <memory>
#include <span>

namespace veldrane {

// The family of an adapter class: its low 28 bits.
constexpr uint32_t kClassMask = 0x0FFFFFFF;
constexpr uint32_t FamilyOfClass(uint32_t adapterClass) { return adapterClass & kClassMask; }

using AdapterMaker = Adapter* (*)(const AdapterContext&, uint32_t port, uint32_t transferSize);
using ConfigMaker = ArrayConfig* (*)(const AdapterContext&);

struct Family {
    uint32_t adapterClass;
    // The service names of its port drivers, matched in the order of the
    // rows and then of the list.
    std::span<const DriverName> drivers;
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

// Every family's drivers, row after row, then the end row: the table the port
// table classifies its ports' drivers by and numbers them in.
DriverTable KnownDrivers();

} // namespace veldrane
