// veldrane update: checks, confirmation, the firmware download and the check
// of the revision the disk runs afterwards.
#pragma once

#include "cli/Arguments.h"
#include "cli/Report.h"

#include <cstdint>

namespace veldrane::cli {

// The most a download carries: a chunked image at running offsets fills the
// 24-bit offset field. An image file larger than this is not read at all.
constexpr std::uint32_t kMaxImageBytes = 16u << 20;

ExitStatus RunUpdate(const Arguments& arguments, Report& report);

} // namespace veldrane::cli
