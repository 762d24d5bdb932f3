// The AMI port driver's reply to a pass-through request: the whole buffer the
// control call returns, then the sense data the adapter hands out of it.
#include "adapters/ami/AmiAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/PassThroughReply.h"

VELDRANE_FUZZ_TARGET(ami_pass_through)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerControls({{data, size}});
    veldrane::AmiAdapter adapter(run.Context(), 0, 49152);
    veldrane::fuzz::SendInquiryAndReadSense(adapter);
    return 0;
}
