#include "adapters/PlainArrayConfig.h"

#include "common/Status.h"

namespace veldrane {

Status PlainArrayConfig::Refresh()
{
    // The array is zero-filled when allocated, so the entry's address is 0:0:0.
    if (entries_ == nullptr) return SetLogicalDriveCount(1);
    return status::kOk;
}

Status PlainArrayConfig::FindLogicalDrive(const MemberAddress&, uint32_t* index)
{
    if (index) *index = 0;
    return status::kOk;
}

} // namespace veldrane
