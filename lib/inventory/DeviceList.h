// The inventory of the devices behind all adapters: one DeviceRecord for every
// target that answers on any bus, rebuilt when 30 seconds old, each record
// re-read when 30 seconds old as it is handed out.
#pragma once

#include "adapters/ScsiAddress.h"
#include "common/Status.h"
#include "inventory/RecordList.h"
#include "veldrane.h"

#include <cstdint>

namespace veldrane {

class Host;
class Adapter;
class Allocator;
class PortTable;
class AdapterRegistry;
class AdapterLockTable;
class CapabilityTables;
class ConfigRegistry;
class VolumeMap;

struct DeviceListParts {
    Host& host;
    Allocator& memory;
    PortTable& ports;
    AdapterRegistry& adapters;
    AdapterLockTable& locks;
    CapabilityTables& capabilities;
    ConfigRegistry& configs;
    VolumeMap& volumes;
};

class DeviceList {
public:
    using Node = RecordNode<DeviceRecord>;

    explicit DeviceList(const DeviceListParts& parts)
        : parts_(parts),
          list_(parts.host, parts.memory, parts.adapters, [this](DeviceRecord& record) { return ReadRecord(record); })
    {
    }
    // The list reads through this object: it stays where it was made.
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // Rebuilds the list when its last rebuild is 30 seconds old.
    Status UpdateDeviceList();
    // The record at position (insertion order), refreshed; none when the
    // position is not listed.
    const DeviceRecord* GetDeviceAt(uint32_t position);
    // The record of the address, refreshed; none when not listed.
    const DeviceRecord* FindDeviceRecord(const MemberAddress& address);
    uint32_t Count() const { return list_.Count(); }
    ReentrantLock& Lock() { return list_.lock; }

    // Re-reads the node's record when it is 30 seconds old.
    Status RefreshRecord(Node* node) { return list_.Refresh(node); }

private:
    // The read step: the record of the address it holds, from its adapter.
    Status ReadRecord(DeviceRecord& record);
    static uint32_t ReadCapacityMB(Adapter& adapter, uint8_t channel, uint8_t target);

    DeviceListParts parts_;
    RecordList<DeviceRecord> list_;
};

} // namespace veldrane
