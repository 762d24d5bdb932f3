// An update killed in the middle of its download: the disk never received the
// whole image, so it keeps its old firmware, and the next list shows it. The
// machine's request log is a named pipe that the test reads: once the first
// WRITE BUFFERs have reached the disk the test stops reading and kills the
// program, which by then waits to write its next request (Linux only). Its
// trace file is whole up to the kill.
#include "CliRun.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace veldrane::cli::test {
namespace {

using ombrelix::test::WorkingDirectory;

const std::string kLargeImage = std::string(VELDRANE_TEST_DATA_DIR) + "/cli/large-image.json";
constexpr int kSegmentsBeforeKill = 3;
constexpr int kPipeBytes = 4096;

// Starts the update with its request log on the pipe; returns the child.
pid_t StartUpdate(const std::string& pipe)
{
    const std::string program = testing::ProgramBesideThis(VELDRANE_CLI_PROGRAM_NAME);
    const pid_t child = fork();
    if (child == 0) {
        setenv("VELDRANE_HOST", kLargeImage.c_str(), 1);
        setenv("VELDRANE_REQUEST_LOG", pipe.c_str(), 1);
        if (std::freopen("update-output.txt", "w", stdout) == nullptr) _exit(126);
        if (std::freopen("update-errors.txt", "w", stderr) == nullptr) _exit(126);
        execl(program.c_str(), "veldrane", "update", "0:0:0", "--image", "large.bin", "--revision", "B002", "--yes",
              "--trace", "trace.log", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

TEST(Interrupt, KilledMidDownloadTheDiskKeepsItsFirmware)
{
    WorkingDirectory directory;
    directory.Write("large.bin", "");
    std::filesystem::resize_file("large.bin", 16u << 20); // the most a download carries
    const std::string pipe = (std::filesystem::current_path() / "requests.pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t child = StartUpdate(pipe);
    ASSERT_GT(child, 0);

    const int fd = open(pipe.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    static_cast<void>(fcntl(fd, F_SETPIPE_SZ, kPipeBytes)); // the program blocks sooner
    std::FILE* log = fdopen(fd, "r");
    ASSERT_NE(log, nullptr);
    int segments = 0;
    char* line = nullptr;
    std::size_t room = 0;
    while (segments < kSegmentsBeforeKill && getline(&line, &room, log) > 0) {
        if (std::string(line).find("cdb=[3B ") != std::string::npos) ++segments;
    }
    std::free(line);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::fclose(log);
    EXPECT_EQ(segments, kSegmentsBeforeKill);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the update ended before it was killed";
    // The trace is whole up to the last command it told.
    const std::string trace = directory.Read("trace.log");
    ASSERT_NE(trace.find("WRITE BUFFER"), std::string::npos);
    EXPECT_EQ(trace.back(), '\n');

    const ProgramRun list = RunCli({"list", "--json"}, kLargeImage);
    ASSERT_EQ(list.exitCode, 0) << list.errors;
    EXPECT_EQ(DocumentOf(list)["devices"][0]["revision"], "B001");
}

} // namespace
} // namespace veldrane::cli::test
#endif
