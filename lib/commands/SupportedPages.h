// The supported log pages list (log page 00h) of a drive: the one place that
// reads it and looks through its page codes.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

// Reads page 00h (ReadLogPage) and tells whether its list names `page`. The
// list is looked through as far as its page length says and no further than
// the reply asked for; a reply that is not page 00h names nothing. The status
// is that of LOG SENSE; `listed` is set only when it is 0.
Status LogPageListed(Adapter& adapter, uint8_t channel, uint8_t target, uint8_t page, bool* listed);

} // namespace veldrane
