#include "inventory/LogicalDriveList.h"

#include "registry/AdapterRegistry.h"
#include "registry/Families.h"
#include "common/Allocator.h"
#include "common/Status.h"
#include "host/Host.h"
#include "inventory/ConfigRegistry.h"
#include "ports/PortTable.h"

namespace veldrane {

namespace {

bool SameDrive(const LogicalDriveInfo& info, const MemberAddress& address)
{
    return info.target == address.target && info.channel == address.channel && info.adapter == address.adapter;
}

} // namespace

uint32_t LogicalDriveList::UpdateLogicalDriveList()
{
    ScopedEnter<ReentrantLock> hold(list_.lock);
    const uint32_t now = parts_.host.WallSeconds();
    if (!list_.RebuildDue(now)) return status::kOk;
    uint32_t result = parts_.adapters.BuildAdapters();
    if (result != status::kOk) return result;
    list_.Clear();

    for (uint32_t a = 0; a < parts_.ports.Count(); ++a) {
        PortRecord port;
        if (!parts_.ports.GetPortRecord(a, &port) || !FamilyOf(port.adapterClass).hasLogicalDrives) continue;
        for (uint32_t k = 0;; ++k) {
            MemberAddress address{};
            if (parts_.configs.GetLogicalDriveAt(a, k, &address, nullptr) != status::kOk) break;
            AddLogicalDrive(address);
        }
    }
    list_.Rebuilt(parts_.host.WallSeconds());
    return status::kOk;
}

uint32_t LogicalDriveList::AddLogicalDrive(const MemberAddress& address)
{
    Node* existing = list_.FindNewest([&](const LogicalDriveInfo& info) { return SameDrive(info, address); });
    if (existing) {
        RefreshLogicalDrive(existing);
        return 1;
    }
    if (!parts_.memory.MayAllocate()) return 0;
    std::unique_ptr<Node> node = list_.NewNode();
    if (!node) return 0;
    node->record.target = address.target;
    node->record.channel = address.channel;
    node->record.adapter = address.adapter;
    if (RefreshLogicalDrive(node.get()) != status::kOk) return 0;
    list_.Keep(std::move(node));
    return 1;
}

uint32_t LogicalDriveList::RefreshLogicalDrive(Node* node)
{
    const uint32_t now = parts_.host.WallSeconds();
    if (node == nullptr || !RecordDue(node->read, node->recordTime, now)) return status::kOk;
    const MemberAddress address{node->record.target, node->record.channel, node->record.adapter};
    uint32_t result = parts_.configs.ReadLogicalDriveInfo(address, &node->record);
    if (result == status::kOk) {
        node->recordTime = now;
        node->read = true;
    }
    return result;
}

const LogicalDriveInfo* LogicalDriveList::GetLogicalDriveInfoAt(uint32_t position)
{
    ScopedEnter<ReentrantLock> hold(list_.lock);
    Node* node = list_.At(position);
    if (node == nullptr) return nullptr;
    RefreshLogicalDrive(node);
    return &node->record;
}

} // namespace veldrane
