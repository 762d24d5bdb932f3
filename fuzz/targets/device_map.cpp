// The host device map: the SCSI address and drive geometry of each numbered
// device (disks, scanners, tapes; the first reply that is no address ends a
// kind), then the address of the CD-ROM volume E:, the host's replies in
// order (see FuzzHost.h).
#include "adapters/HostDeviceMap.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(device_map)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerVolume('E', veldrane::kDriveCdrom);
    run.Host().AnswerControls(veldrane::fuzz::SplitReplies(data, size));
    veldrane::HostDeviceMap map(run.Host());
    static_cast<void>(map.UpdateDeviceMap());
    return 0;
}
