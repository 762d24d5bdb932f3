// What the volume map learns of logical drive members in a fuzz target: every
// address is one device, its own one member; no configuration is read.
#pragma once

#include "volumes/VolumeMap.h"

namespace veldrane::fuzz {

class OwnAddressMembers : public LogicalDriveMemberSource {
public:
    Status GetLogicalDriveMembers(const MemberAddress& address, uint32_t* count, MemberAddress* members) override
    {
        *count = 1;
        members[0] = address;
        return status::kOk;
    }
};

} // namespace veldrane::fuzz
