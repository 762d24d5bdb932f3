// The supported log pages list (log page 00h): the first byte is the page
// looked for, the rest the device's replies (see FuzzAdapter.h).
#include "commands/SupportedPages.h"
#include "fuzz/support/FuzzAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(log_page_listed)
{
    if (size < 1) return 0;
    veldrane::fuzz::FuzzRun run;
    veldrane::fuzz::FuzzAdapter adapter(run.Context(), veldrane::fuzz::SplitReplies(data + 1, size - 1));
    bool listed = false;
    static_cast<void>(veldrane::LogPageListed(adapter, 0, 0, data[0], &listed));
    return 0;
}
