// Runs the ombrelix program, the one built beside this test, as a user would:
// in the test's working directory, over a simulated machine, with its answers
// on standard input. The machine's request log is written to a file there.
#pragma once

#include <string>
#include <vector>

namespace ombrelix::test {

struct ToolRun {
    int exitCode = -1;
    std::string output;                // standard output, line ends as line feeds
    std::string errors;                // standard error
    std::vector<std::string> requests; // the machine's request log, one line a request
};

// Runs the program with the arguments and input in the current working
// directory, with the host description at hostPath.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input, const std::string& hostPath);

} // namespace ombrelix::test
