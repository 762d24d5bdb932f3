// The IDAC controller's configuration as the vendor array library answers it:
// the general information record, the container list and the container
// information records of the walk, the library's replies in order (see
// FuzzArrayLibrary.h).
#include "adapters/idac/IdacAdapter.h"
#include "adapters/idac/IdacConfig.h"
#include "adapters/idac/VendorArrayLibrary.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(idac_config)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerArrayLibrary(veldrane::fuzz::SplitReplies(data, size));
    veldrane::IdacAdapter adapter(run.Context(), 0, 0xC000);
    veldrane::IdacConfig config(run.Context());
    static_cast<void>(config.LinkAdapter(&adapter));
    // Every input loads the library anew.
    static_cast<void>(run.Context().arrayLibrary.Unload());
    return 0;
}
