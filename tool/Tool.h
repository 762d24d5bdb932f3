// The tool from start to end: where it runs from, the banner, the switch, the
// inventory and the catalog, then the update loop. The status of the step
// that ended it is the process exit code.
#pragma once

#include "tool/ConsoleWriter.h"
#include "tool/LibraryCalls.h"
#include "veldrane.h"

#include <cstdio>

namespace ombrelix {

constexpr const char* kToolVersion = "1.0";

// Whether only disks behind fiber-channel arrays may be updated: yes, unless
// the first argument starts with -A or -a.
bool FiberOnlyFor(int argc, const char* const* argv);

// Runs the tool over the library, writing to console and reading the user's
// answers from input. Returns 0, or the status that ended it.
StatusCode RunTool(int argc, const char* const* argv, const LibraryCalls& library, ConsoleWriter& console,
                   std::FILE* input);

} // namespace ombrelix
