// The AMI controller's configuration in both layouts: the port driver's
// replies to the identification (extended, then basic) and configuration
// requests, in order, each as the whole buffer the control call returns.
#include "adapters/ami/AmiAdapter.h"
#include "adapters/ami/AmiConfig.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(ami_config)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerControls(veldrane::fuzz::SplitReplies(data, size));
    veldrane::AmiAdapter adapter(run.Context(), 0, 49152);
    if (adapter.Open() != veldrane::status::kOk) return 0;
    veldrane::AmiConfig config(run.Context());
    static_cast<void>(config.LinkAdapter(&adapter));
    static_cast<void>(adapter.Close());
    return 0;
}
