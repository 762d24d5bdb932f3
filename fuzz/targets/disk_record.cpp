// The disk configuration record (value "Information" of "SYSTEM\DISK"), read
// by the volume map when the volumes report no disk extents: the input is the
// value.
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/OwnAddressMembers.h"
#include "volumes/VolumeMap.h"

VELDRANE_FUZZ_TARGET(disk_record)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerRegistryValue("SYSTEM\\DISK", "Information", data, size);
    veldrane::fuzz::OwnAddressMembers members;
    veldrane::VolumeMap map(run.Host(), veldrane::fuzz::TheLibrary().Memory(), members);
    static_cast<void>(map.RefreshVolumeMap());
    return 0;
}
