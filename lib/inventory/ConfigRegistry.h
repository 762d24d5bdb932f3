// The RAID configuration objects, one per adapter number, and the accessors
// through which the rest of the library asks questions of them. The registry
// is built for all ports on first use and kept until the library unloads.
// Every accessor holds the adapter lock of the configuration it reads for its
// whole run, since a Refresh sends commands through that adapter.
#pragma once

#include "adapters/AdapterContext.h"
#include "adapters/ArrayConfig.h"
#include "common/Status.h"
#include "ports/PortTable.h"
#include "veldrane.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace veldrane {

class Adapter;
class AdapterRegistry;
class AdapterLockTable;

class ConfigRegistry {
public:
    ConfigRegistry(const AdapterContext& context, AdapterRegistry& adapters, AdapterLockTable& locks)
        : context_(context), adapters_(adapters), locks_(locks)
    {
    }
    virtual ~ConfigRegistry() { ReleaseConfigRegistry(); }
    ConfigRegistry(const ConfigRegistry&) = delete;
    ConfigRegistry& operator=(const ConfigRegistry&) = delete;

    // Builds the registry unless it is built: status::kOk, the port table's
    // status, or status::kNotEnoughMemory when an object cannot be allocated
    // (the registry is then empty).
    Status BuildConfigRegistry();
    // Destroys every object; runs before the adapters are destroyed.
    void ReleaseConfigRegistry();
    uint32_t Count() const { return count_.load(std::memory_order_acquire); }

    // The configuration of the adapter, linked to its adapter (the first link
    // is the first Refresh) and with the adapter opened.
    Status GetArrayConfig(uint32_t adapterIndex, ArrayConfig** config);

    // Members of the logical drive at address (room for 40); the address
    // itself as the only member when it is no logical drive.
    Status GetLogicalDriveMembers(const MemberAddress& address, uint32_t* count, MemberAddress* members);
    // Header and members of the logical drive at address; the record's own
    // address bytes are left to the caller.
    Status ReadLogicalDriveInfo(const MemberAddress& address, LogicalDriveInfo* info);
    // The index-th logical drive of the adapter as last read.
    Status GetLogicalDriveAt(uint32_t adapterIndex, uint32_t index, MemberAddress* address, LogicalDriveInfo* info);
    // Lowest RAID level among the logical drives that list the disk; 0xFFFF
    // when none does.
    Status GetDeviceRaidLevel(uint32_t deviceAddress, uint32_t* level);
    // Highest state among the logical drives that list the disk; a logical
    // drive without members sets its state for every disk of the adapter.
    Status GetDeviceArrayState(uint32_t deviceAddress, uint32_t* figure);
    // Firmware and secondary version texts into places of the given lengths,
    // cut and always terminated (nothing written for a length of 0).
    Status GetAdapterVersionTexts(uint32_t adapterIndex, char* firmwareText, uint32_t firmwareLength, char* biosText,
                                  uint32_t biosLength);
    // counts[0] = logical drive count, counts[1] = memory size in MB.
    Status GetAdapterArrayCounts(uint32_t adapterIndex, uint32_t* counts);

protected:
    // The object for the port and its class; none when it cannot be allocated.
    virtual std::unique_ptr<ArrayConfig> MakeConfig(uint32_t port, uint32_t adapterClass);
    // The adapter a configuration is read through: builds the adapter
    // registry (its error is returned) and finds the adapter (none: null).
    virtual Status FindLinkAdapter(uint32_t adapterIndex, Adapter** adapter);

private:
    void ReleaseObjects();

    const AdapterContext context_;
    AdapterRegistry& adapters_;
    AdapterLockTable& locks_;
    std::mutex buildLock_;
    std::atomic<uint32_t> count_{0};
    std::unique_ptr<ArrayConfig> configs_[kMaxPorts];
};

} // namespace veldrane
