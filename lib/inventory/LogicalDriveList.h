// The logical drives that the RAID controllers present, one LogicalDriveInfo
// each, rebuilt when 30 seconds old, each record re-read when 30 seconds old
// as it is handed out.
#pragma once

#include "common/Status.h"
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

    explicit LogicalDriveList(const LogicalDriveListParts& parts)
        : parts_(parts),
          list_(parts.host, parts.memory, parts.adapters, [this](LogicalDriveInfo& info) { return ReadDrive(info); })
    {
    }
    // The list reads through this object: it stays where it was made.
    LogicalDriveList(const LogicalDriveList&) = delete;
    LogicalDriveList& operator=(const LogicalDriveList&) = delete;

    Status UpdateLogicalDriveList();
    // The record at position, refreshed; none when the position is not listed.
    const LogicalDriveInfo* GetLogicalDriveInfoAt(uint32_t position);
    uint32_t Count() const { return list_.Count(); }
    ReentrantLock& Lock() { return list_.lock; }

    // Re-reads the node's record when it is 30 seconds old.
    Status RefreshLogicalDrive(Node* node) { return list_.Refresh(node); }

private:
    // The read step: the drive of the address it holds, from the controller's
    // configuration.
    Status ReadDrive(LogicalDriveInfo& info);
    void AddLogicalDrive(const MemberAddress& address);

    LogicalDriveListParts parts_;
    RecordList<LogicalDriveInfo> list_;
};

} // namespace veldrane
