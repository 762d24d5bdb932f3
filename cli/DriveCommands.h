// The drive commands: self-test (start, abort, progress and results), SMART
// state and readiness, each through the library's own drive operations,
// told in words and, with --json, as numbers and names.
#pragma once

#include "cli/Arguments.h"
#include "cli/Report.h"

namespace veldrane::cli {

ExitStatus RunSelfTest(const Arguments& arguments, Report& report);
ExitStatus RunSmart(const Arguments& arguments, Report& report);
ExitStatus RunReadiness(const Arguments& arguments, Report& report);

} // namespace veldrane::cli
