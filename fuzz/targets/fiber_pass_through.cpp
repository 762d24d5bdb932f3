// The reply to the fiber-channel array adapter's pass-through request of a
// member disk command: the whole buffer the control call returns, then the
// sense data the adapter hands out of it.
#include "adapters/fiber/FiberArrayAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/PassThroughReply.h"

VELDRANE_FUZZ_TARGET(fiber_pass_through)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerControls({{data, size}});
    veldrane::FiberArrayAdapter adapter(run.Context(), 0, 49152);
    veldrane::fuzz::SendInquiryAndReadSense(adapter);
    return 0;
}
