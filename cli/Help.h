// The help texts of veldrane and of each command.
#pragma once

#include "cli/Arguments.h"

namespace veldrane::cli {

// The whole help with the exit status table, for `veldrane --help`.
const char* GeneralHelp();
// One command's help, for `veldrane COMMAND --help`.
const char* CommandHelp(CommandKind command);

} // namespace veldrane::cli
