// The logical drives that the RAID controllers present, one LogicalDriveInfo
// each, rebuilt when 30 seconds old, each record re-read when 30 seconds old
// as it is handed out.
#pragma once

#include "inventory/RecordList.h"
#include "veldrane.h"

#include <cstdint>

namespace veldrane {

class Host;
class Allocator;
class PortTable;
class AdapterRegistry;
class ConfigRegistry;

struct LogicalDriveListParts {
    Host& host;
    Allocator& memory;
    PortTable& ports;
    AdapterRegistry& adapters;
    ConfigRegistry& configs;
};

class LogicalDriveList {
public:
    using Node = RecordNode<LogicalDriveInfo>;

    explicit LogicalDriveList(const LogicalDriveListParts& parts) : parts_(parts) {}

    uint32_t UpdateLogicalDriveList();
    // The record at position, refreshed; none when the position is not listed.
    const LogicalDriveInfo* GetLogicalDriveInfoAt(uint32_t position);
    uint32_t Count() const { return list_.Count(); }
    ReentrantLock& Lock() { return list_.lock; }

    uint32_t RefreshLogicalDrive(Node* node);

private:
    uint32_t AddLogicalDrive(const MemberAddress& address);

    LogicalDriveListParts parts_;
    RecordList<LogicalDriveInfo> list_;
};

} // namespace veldrane
