// The fiber-channel array's configuration: its identification and its
// logical drive table, the array's replies in order (see FuzzAdapter.h).
#include "adapters/fiber/FiberArrayConfig.h"
#include "fuzz/support/FuzzAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(fiber_config)
{
    veldrane::fuzz::FuzzRun run;
    veldrane::fuzz::FuzzAdapter adapter(run.Context(), veldrane::fuzz::SplitReplies(data, size));
    veldrane::FiberArrayConfig config(run.Context());
    static_cast<void>(config.LinkAdapter(&adapter));
    return 0;
}
