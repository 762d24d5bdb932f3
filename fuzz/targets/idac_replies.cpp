// The IDAC RAID driver's replies: to the request of a direct device command
// (its completion code, the device status and the sense length), then the
// sense data the adapter hands out of it; each the whole buffer the control
// call returns.
#include "adapters/idac/IdacAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/PassThroughReply.h"

VELDRANE_FUZZ_TARGET(idac_replies)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerControls(veldrane::fuzz::SplitReplies(data, size));
    veldrane::IdacAdapter adapter(run.Context(), 0, 0xC000);
    veldrane::fuzz::SendInquiryAndReadSense(adapter);
    return 0;
}
