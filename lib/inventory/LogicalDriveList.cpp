#include "inventory/LogicalDriveList.h"

#include "common/Status.h"
#include "inventory/ConfigRegistry.h"
#include "ports/PortTable.h"
#include "registry/Families.h"

namespace veldrane {

// The fill step: the logical drives of every adapter whose family has them,
// in the order its configuration lists them.
Status LogicalDriveList::UpdateLogicalDriveList()
{
    return list_.RebuildWhenDue([this] {
        for (uint32_t a = 0; a < parts_.ports.Count(); ++a) {
            PortRecord port;
            if (!parts_.ports.GetPortRecord(a, &port) || !FamilyOf(port.adapterClass).hasLogicalDrives) continue;
            for (uint32_t k = 0;; ++k) {
                MemberAddress address{};
                if (parts_.configs.GetLogicalDriveAt(a, k, &address, nullptr) != status::kOk) break;
                AddLogicalDrive(address);
            }
        }
    });
}

// An address reported a second time is listed once: the record already
// listed for it is refreshed instead.
void LogicalDriveList::AddLogicalDrive(const MemberAddress& address)
{
    Node* existing = list_.FindNewest(address);
    if (existing) {
        static_cast<void>(list_.Refresh(existing)); // a failed read keeps the record as last read
        return;
    }
    list_.Add(address);
}

Status LogicalDriveList::ReadDrive(LogicalDriveInfo& info)
{
    const MemberAddress address{info.target, info.channel, info.adapter};
    return parts_.configs.ReadLogicalDriveInfo(address, &info);
}

const LogicalDriveInfo* LogicalDriveList::GetLogicalDriveInfoAt(uint32_t position)
{
    return list_.RefreshedAt(position);
}

} // namespace veldrane
