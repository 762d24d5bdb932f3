// veldrane: a scriptable command line over the library for administrators of
// many servers. It builds its own library instance over the host ChooseHost
// picks and runs one command.
#pragma once

#include "cli/Report.h"

namespace veldrane::cli {

ExitStatus RunCli(int argc, const char* const* argv, Streams& streams);

} // namespace veldrane::cli
