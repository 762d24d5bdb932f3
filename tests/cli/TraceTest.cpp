// --trace FILE: every device command the library sends goes to the file, one
// line each, as text or (with --json) as JSON lines; the WRITE BUFFERs of an
// update are those that reached the disk, in the same order.
#include "CliRun.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <sstream>

namespace veldrane::cli::test {
namespace {

using ombrelix::test::WorkingDirectory;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The command blocks of the machine's WRITE BUFFER requests, as hex text.
std::vector<std::string> LoggedWriteBuffers(const ProgramRun& run)
{
    std::vector<std::string> blocks;
    for (const std::string& line : WriteBuffers(run)) {
        const std::size_t at = line.find("cdb=[") + 5;
        blocks.push_back(line.substr(at, line.find(']', at) - at));
    }
    return blocks;
}

TEST(Trace, UpdateTracedAsTextAndAsJson)
{
    for (const bool json : {false, true}) {
        WorkingDirectory directory;
        directory.Write("image.bin", ExampleFirmware("ST318404-B002.bin"));
        std::vector<std::string> arguments = {"update", "0:0:0", "--image", "image.bin", "--revision",
                                              "B002",   "--yes", "--trace", "trace.log"};
        if (json) arguments.push_back("--json");
        const ProgramRun run = RunCli(arguments, kDisks);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::vector<std::string> logged = LoggedWriteBuffers(run);
        ASSERT_EQ(logged.size(), 2u);

        std::vector<std::string> traced;
        for (const std::string& line : Lines(directory.Read("trace.log"))) {
            if (!json) {
                if (line.find("WRITE BUFFER") == std::string::npos) continue;
                for (const std::string& block : logged) {
                    if (line.find("  " + block + "  ") != std::string::npos) traced.push_back(block);
                }
                continue;
            }
            const Json command = Json::parse(line, nullptr, false);
            ASSERT_FALSE(command.is_discarded()) << line;
            if (command.value("operation", "") == "WRITE BUFFER") traced.push_back(command["cdb"]);
        }
        EXPECT_EQ(traced, logged) << (json ? "JSON" : "text");
    }
}

} // namespace
} // namespace veldrane::cli::test
