/*
 * Gives the command-line tests one way to run the program and to read back its document and its
 * logged WRITE BUFFER requests, plus the inputs that those runs need.
 */
#include "CliRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace veldrane::cli::test {

ProgramRun RunCli(const std::vector<std::string>& arguments, const std::string& hostPath, const std::string& input)
{
    return testing::RunProgram(VELDRANE_CLI_PROGRAM_NAME, arguments, input, hostPath);
}

Json DocumentOf(const ProgramRun& run)
{
    // With exceptions turned off, bad JSON gives a discarded value: the test fails, but the caller
    // still gets an empty object.
    Json document = Json::parse(run.output, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << "not one JSON document:\n" << run.output << run.errors;
    return document.is_discarded() ? Json::object() : document;
}

Json Address(int adapter, int channel, int target)
{
    return {{"adapter", adapter}, {"channel", channel}, {"target", target}};
}

std::string ExampleFirmware(const std::string& name)
{
    std::ifstream file(kExamples + "/firmware/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> WriteBuffers(const ProgramRun& run)
{
    std::vector<std::string> found;
    for (const std::string& line : run.requests) {
        // The bracket pins the match to the first byte of the block, the opcode.
        if (line.find("cdb=[3B ") != std::string::npos) found.push_back(line);
    }
    return found;
}

} // namespace veldrane::cli::test
