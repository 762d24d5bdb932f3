// The informational exceptions log page (2Fh), the supported pages list
// before it and the sense data of either: the device's replies in order.
#include "commands/SmartState.h"
#include "fuzz/support/FuzzAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(smart_state)
{
    veldrane::fuzz::FuzzRun run;
    veldrane::fuzz::FuzzAdapter adapter(run.Context(), veldrane::fuzz::SplitReplies(data, size));
    uint32_t state = 0;
    static_cast<void>(veldrane::ReadSmartState(adapter, 0, 0, &state));
    return 0;
}
