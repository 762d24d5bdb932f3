// The adapter objects, one per host SCSI port, built on first use and kept
// until the library unloads.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"
#include "ports/PortTable.h"
#include "registry/AdapterLockTable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace veldrane {

class AdapterRegistry {
public:
    AdapterRegistry(const AdapterContext& context, AdapterLockTable& locks) : context_(context), locks_(locks) {}
    ~AdapterRegistry() { DestroyAdapters(); }

    // Builds the registry unless it is built: status::kOk, the port table's
    // status, or status::kNotEnoughMemory when an adapter object cannot be
    // allocated (the registry is then empty).
    Status BuildAdapters();
    void DestroyAdapters();
    uint32_t AdapterCount() const { return adapterCount_.load(std::memory_order_acquire); }

    bool ClassOrdinalToIndex(uint32_t adapterClass, uint32_t n, uint32_t* index) const;
    bool IndexToClassOrdinal(uint32_t adapterClass, uint32_t index, uint32_t* n) const;
    // The adapter, opened under its lock; none when there is no such adapter.
    Adapter* FindAdapter(uint32_t adapterClass, uint32_t n);
    // 0 or 1 from the adapter, 9 when it cannot be determined.
    uint32_t AdapterHazard(uint32_t index);

    // Set while a target exercise runs; cleared to ask it to stop.
    std::atomic<uint32_t> exerciseRunning{0};

private:
    uint32_t PortClass(uint32_t port) const;

    const AdapterContext context_;
    AdapterLockTable& locks_;
    std::mutex buildLock_;
    std::atomic<uint32_t> adapterCount_{0};
    std::unique_ptr<Adapter> adapters_[kMaxPorts];
};

} // namespace veldrane
