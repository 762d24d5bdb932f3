// Statuses of the tool's own file reads. The Windows C library's errno values
// are the numbers the host reports for its file calls (2 for a missing file,
// 13 for access refused, 12 for no memory), and the native C library uses the
// same numbers for these.
#pragma once

#include "veldrane.h"

#include <cerrno>

namespace ombrelix {

constexpr StatusCode kHostOutOfMemory = 12;
constexpr StatusCode kHostReadFailed = 5; // an input/output error

// The error number of the file call that just failed; a call that failed
// without setting errno is reported as an input/output error.
inline StatusCode FileErrorNumber() { return errno > 0 ? static_cast<StatusCode>(errno) : kHostReadFailed; }

} // namespace ombrelix
