// The plain adapter's SMART query of an IDE disk: the host's replies to the
// version call and to the enable and read-data drive commands, in order (see
// FuzzHost.h).
#include "adapters/HostDeviceMap.h"
#include "adapters/generic/GenericAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(generic_smart)
{
    veldrane::fuzz::FuzzRun run;
    // A device map of the target's own, built before the host answers: it
    // holds no device, so the adapter opens the port's path, and no rebuild
    // takes replies in the middle of an input.
    const veldrane::AdapterContext& shared = run.Context();
    veldrane::HostDeviceMap deviceMap(run.Host());
    const veldrane::AdapterContext context{shared.host, shared.ports,           shared.memory,
                                           deviceMap,   shared.openControllers, shared.arrayLibrary};
    veldrane::GenericAdapter adapter(context, 0, 0xC000);
    run.Host().AnswerControls(veldrane::fuzz::SplitReplies(data, size));
    uint32_t state = 0;
    static_cast<void>(adapter.QuerySmart(0, 1, &state));
    return 0;
}
