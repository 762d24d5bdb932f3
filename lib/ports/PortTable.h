// The library's one list of the host's SCSI ports, read once from the host
// registry. Adapter n is the host's SCSI port n.
#pragma once

#include "common/Status.h"
#include "ports/DriverTable.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace veldrane {

class Host;
class Allocator;

constexpr uint32_t kMaxPorts = 16;
constexpr uint32_t kNoInitiatorId = 0xFFFF;

struct PortRecord {
    uint32_t adapterClass = 0;
    uint32_t busCount = 0;
    uint32_t driverRow = 0;        // row of the driver table (DriverTable.h)
    const char* ownName = nullptr; // the table's copy of an unlisted driver's name
};

class PortTable {
public:
    // The drivers are the families' rows (lib/registry/Families.h, KnownDrivers).
    PortTable(Host& host, Allocator& memory, DriverTable drivers);
    ~PortTable();
    PortTable(const PortTable&) = delete;
    PortTable& operator=(const PortTable&) = delete;

    // Reads the registry unless the table is built. 0 when at least one port
    // was found; the registry's error for port 0 otherwise.
    Status Build();
    // Number of ports; does not build.
    uint32_t Count() const { return count_.load(std::memory_order_acquire); }

    bool GetPortRecord(uint32_t port, PortRecord* record);
    // Driver name into 80 bytes and vendor into 20, zero-padded. For a port
    // beyond the table: class 4, both texts "???", and false.
    bool GetPortNames(uint32_t port, uint32_t* adapterClass, char* driverName80, char* vendorName20);
    // Service name of the port's driver; the caller guarantees port < Count().
    const char* DriverName(uint32_t port) const;

    // The host adapter's own SCSI id on the port, kNoInitiatorId when the
    // registry names none.
    uint32_t InitiatorId(uint32_t port);

private:
    Status ReadPorts();
    bool ReadPort(uint32_t port, Status* error);

    Host& host_;
    Allocator& memory_;
    DriverTable drivers_;
    std::mutex buildLock_;
    std::atomic<uint32_t> count_{0};
    PortRecord entries_[kMaxPorts];
};

} // namespace veldrane
