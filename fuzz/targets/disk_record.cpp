// The disk configuration record (value "Information" of "SYSTEM\DISK"), read
// by the volume map when the volumes report no disk extents: the input is the
// value.
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "volumes/VolumeMap.h"

namespace {

class NoMembers : public veldrane::LogicalDriveMemberSource {
public:
    veldrane::Status GetLogicalDriveMembers(const MemberAddress& address, uint32_t* count,
                                            MemberAddress* members) override
    {
        *count = 1;
        members[0] = address;
        return 0;
    }
};

} // namespace

VELDRANE_FUZZ_TARGET(disk_record)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerRegistryValue("SYSTEM\\DISK", "Information", data, size);
    NoMembers members;
    veldrane::VolumeMap map(run.Host(), veldrane::fuzz::TheLibrary().Memory(), members);
    static_cast<void>(map.RefreshVolumeMap());
    return 0;
}
