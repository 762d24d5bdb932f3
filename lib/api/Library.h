// Everything the library keeps while it is loaded, in one object: set up in
// the order the parts depend on each other and torn down in reverse. The
// exported functions forward to the loaded instance; tests build their own
// instance over their own simulated machine.
#pragma once

#include "adapters/AdapterContext.h"
#include "api/AdapterLockTable.h"
#include "api/AdapterRegistry.h"
#include "common/Allocator.h"
#include "host/Host.h"
#include "ports/DriverVersion.h"
#include "ports/PortTable.h"

#include <cstdint>
#include <memory>

namespace veldrane {

class Library {
public:
    explicit Library(std::unique_ptr<Host> host);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    Host& HostOf() { return *host_; }
    Allocator& Memory() { return memory_; }
    PortTable& Ports() { return ports_; }
    AdapterLockTable& Locks() { return locks_; }
    AdapterRegistry& Adapters() { return registry_; }
    DriverVersionReader& DriverVersions() { return driverVersions_; }
    const AdapterContext& Context() const { return context_; }

    // Exported operations; the arguments are those of the C interface.
    uint32_t GetAdapterHazard(uint32_t adapter, uint32_t* hazard);
    uint32_t CloseAdapter(uint32_t adapter);
    uint32_t MapAdapter(uint32_t adapterClass, uint32_t number, uint32_t* result, uint32_t mode);
    uint32_t IssueDeviceCmd(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb,
                            uint32_t cdbLength, uint8_t* destination, uint32_t destinationLength);
    uint32_t SendDeviceData(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb,
                            uint32_t cdbLength, const uint8_t* source, uint32_t sourceLength);

private:
    std::unique_ptr<Host> host_;
    Allocator memory_;
    PortTable ports_;
    AdapterLockTable locks_;
    AdapterContext context_;
    AdapterRegistry registry_;
    DriverVersionReader driverVersions_;
};

} // namespace veldrane
