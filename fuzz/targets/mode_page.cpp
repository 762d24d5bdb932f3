// Mode page 00h as the format's fix-up reads it (and writes it back with its
// two vendor bits cleared): the device's replies in order.
#include "commands/FormatSequence.h"
#include "fuzz/support/FuzzAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(mode_page)
{
    veldrane::fuzz::FuzzRun run;
    veldrane::fuzz::FuzzAdapter adapter(run.Context(), veldrane::fuzz::SplitReplies(data, size));
    static_cast<void>(veldrane::FixModePage(adapter, 0, 0));
    return 0;
}
