#include "adapters/PlainArrayConfig.h"

#include "common/Status.h"

namespace veldrane {

uint32_t PlainArrayConfig::Refresh()
{
    // The array is zero-filled when allocated, so the entry's address is 0:0:0.
    if (entries_ == nullptr) return SetLogicalDriveCount(1);
    return status::kOk;
}

uint32_t PlainArrayConfig::FindLogicalDrive(const MemberAddress&, uint32_t* index)
{
    if (index) *index = 0;
    return status::kOk;
}

} // namespace veldrane
