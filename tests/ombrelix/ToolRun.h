// Runs the ombrelix program, the one built beside this test, as a user would:
// in the test's working directory, over a simulated machine, with its answers
// on standard input. The machine's request log is written to a file there.
#pragma once

#include "support/ProgramRun.h"

#include <string>
#include <vector>

namespace ombrelix::test {

using ToolRun = veldrane::testing::ProgramRun;

// Runs the program with the arguments and input in the current working
// directory, with the host description at hostPath.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input, const std::string& hostPath);

} // namespace ombrelix::test
