// The Mylex port driver's replies: to the two controller commands of Open,
// then to a direct device request, each the whole buffer the control call
// returns; then the sense data the adapter hands out of the last.
#include "adapters/mylex/MylexAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/PassThroughReply.h"

VELDRANE_FUZZ_TARGET(mylex_replies)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerControls(veldrane::fuzz::SplitReplies(data, size));
    veldrane::MylexAdapter adapter(run.Context(), 0, veldrane::kMylexBufferCapacity);
    veldrane::fuzz::SendInquiryAndReadSense(adapter);
    return 0;
}
