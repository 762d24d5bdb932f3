// The command's one library instance, over the host ChooseHost picks
// (VELDRANE_HOST: a simulated machine, "none", or the platform's own host),
// and the tool's table of export-shaped calls filled with thin functions over
// it, so the tool's inventory, catalog matching and membership test run here
// unchanged.
#pragma once

#include "api/Library.h"
#include "api/PublicNumber.h"
#include "host/Host.h"
#include "tool/LibraryCalls.h"

#include <memory>

namespace veldrane::cli {

// Builds the process's library over used; chosen is the host ChooseHost gave
// (used itself, or what wraps it). Called once, before any other call here.
void StartLibrary(std::shared_ptr<Host> chosen, std::shared_ptr<Host> used);

// The process's library and the host ChooseHost gave, unwrapped.
Library& TheLibrary();
Host& ChosenHost();

// The tool's calls, each forwarding to TheLibrary().
const ombrelix::LibraryCalls& LibraryCallsTable();

// Tears the library down (at the end of the command, before the streams close).
void StopLibrary();

} // namespace veldrane::cli
