// Whether a drive predicts its own failure: from its informational exceptions
// log page (2Fh) or the sense data it answers that page with, else from the
// adapter family's own SMART path.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

// Reads the supported log pages and, when page 2Fh is among them, that page.
// Failure is predicted by ASC 5Dh (failure prediction threshold exceeded) in
// the page or in the sense data of a CHECK CONDITION to it. When neither says
// anything the adapter's QuerySmart answers. A CHECK CONDITION to the
// supported pages list (IDE disks behind the pass-through refuse LOG SENSE)
// goes to QuerySmart too; any other failure of it is returned, as is a failure
// of QuerySmart. The state is written only with 0.
Status ReadSmartState(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t* state);

} // namespace veldrane
