// The volumes' disk extents and the SCSI address of each disk they lie on, as
// the volume map reads them for a fixed volume C: and a CD-ROM volume D:: the
// host's replies in order, one to each control call (see FuzzHost.h).
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/OwnAddressMembers.h"
#include "volumes/VolumeMap.h"

VELDRANE_FUZZ_TARGET(volume_extents)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerVolume('C', veldrane::kDriveFixed);
    run.Host().AnswerVolume('D', veldrane::kDriveCdrom);
    run.Host().AnswerControls(veldrane::fuzz::SplitReplies(data, size));
    veldrane::fuzz::OwnAddressMembers members;
    veldrane::VolumeMap map(run.Host(), veldrane::fuzz::TheLibrary().Memory(), members);
    static_cast<void>(map.RefreshVolumeMap());
    return 0;
}
