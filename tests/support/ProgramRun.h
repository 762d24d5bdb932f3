// Runs one of the programs built beside the test, as a user would: in the
// test's working directory, over a simulated machine, with its input from a
// file. The machine's request log is written to a file there and read back.
#pragma once

#include <string>
#include <vector>

namespace veldrane::testing {

struct ProgramRun {
    int exitCode = -1;
    std::string output;                // standard output, line ends as line feeds
    std::string errors;                // standard error
    std::vector<std::string> requests; // the machine's request log, one line a request
};

// The path of a program built beside this test program.
std::string ProgramBesideThis(const std::string& fileName);

// Runs the program (a file name beside this test) with the arguments and
// input in the current working directory, with the host description at
// hostPath. Arguments are passed as they are, without quoting.
ProgramRun RunProgram(const std::string& fileName, const std::vector<std::string>& arguments, const std::string& input,
                      const std::string& hostPath);

} // namespace veldrane::testing
