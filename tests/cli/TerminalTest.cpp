// veldrane update on a terminal (a pseudo-terminal here, Linux only): without
// --yes it shows the disk, the revisions and the image and asks; only "y"
// sends the image, and then a progress line counts its segments.
#include "CliRun.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace veldrane::cli::test {
namespace {

using ombrelix::test::WorkingDirectory;

// Limits each single wait for output, not the whole run.
constexpr int kWaitMs = 30000;
// Must match the prompt to the last space: ReadScreen stops at it, and the test looks for it right
// after the summary.
const char kQuestion[] = "Update the firmware of this disk? [y/N] ";

struct TerminalRun {
    // Stays -1 when no terminal could be set up, and is also the result when the program ends by a
    // signal.
    int exitCode = -1;
    std::string screen; // what the terminal showed, the echoed answer included
    std::vector<std::string> requests;
};

// Reads what the program writes until `until` shows or the terminal closes.
void ReadScreen(int master, std::string& screen, const std::string& until)
{
    char buffer[4096];
    // The search covers all text so far, so a question split over two reads is still found. An
    // empty `until` reads on to the end.
    while (until.empty() || screen.find(until) == std::string::npos) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, kWaitMs) <= 0) return;
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) return; // the program ended: the terminal is gone
        screen.append(buffer, static_cast<std::size_t>(got));
    }
}

TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, const std::string& host, const std::string& answer)
{
    TerminalRun run;
    // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    const std::string slave = ptsname(master);
    const std::string program = testing::ProgramBesideThis(VELDRANE_CLI_PROGRAM_NAME);
    const pid_t child = fork();
    if (child == 0) {
        // A new session has no controlling terminal, so on Linux the open that follows makes this
        // one the child's.
        setsid();
        const int terminal = open(slave.c_str(), O_RDWR);
        if (terminal < 0) _exit(126);
        dup2(terminal, 0);
        dup2(terminal, 1);
        dup2(terminal, 2);
        setenv("VELDRANE_HOST", host.c_str(), 1);
        setenv("VELDRANE_REQUEST_LOG", "requests.log", 1);
        // The pointers borrow the strings in `arguments`, and execv needs the closing null
        // pointer.
        std::vector<char*> argv{const_cast<char*>("veldrane")};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit leaves without running the exit handlers copied
        // from the test.
        _exit(127);
    }
    // Waiting for the question first puts the echoed answer after it on the screen.
    ReadScreen(master, run.screen, kQuestion);
    if (write(master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) ADD_FAILURE();
    // Drains the terminal before waitpid, since a program blocked on a full terminal would never
    // end.
    ReadScreen(master, run.screen, "");
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream log("requests.log");
    for (std::string line; std::getline(log, line);) run.requests.push_back(line);
    return run;
}

int WriteBufferCount(const TerminalRun& run)
{
    int count = 0;
    for (const std::string& line : run.requests) count += line.find("cdb=[3B ") != std::string::npos ? 1 : 0;
    return count;
}

TEST(Terminal, AsksAndOnlyYesSends)
{
    // The terminal turns each newline the program writes into a carriage return and a newline.
    const std::string summary = "Disk 0:0:0: SEAGATE ST318404LW, serial 3FC0D100\r\n"
                                "  running revision: B001\r\n"
                                "  new revision:     B002\r\n"
                                "  image:            image.bin (40960 bytes)\r\n";
    const struct {
        const char* answer;
        int exitCode;
        int writeBuffers;
    } rows[] = {{"y\n", 0, 2}, {"n\n", 3, 0}, {"\n", 3, 0}};
    for (const auto& row : rows) {
        WorkingDirectory directory;
        directory.Write("image.bin", ExampleFirmware("ST318404-B002.bin"));
        const TerminalRun run =
            RunOnTerminal({"update", "0:0:0", "--image", "image.bin", "--revision", "B002"}, kDisks, row.answer);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.screen;
        EXPECT_NE(run.screen.find(summary + kQuestion), std::string::npos) << run.screen;
        EXPECT_EQ(WriteBufferCount(run), row.writeBuffers) << row.answer;
        if (row.writeBuffers > 0) {
            // One progress line, rewritten after each segment.
            EXPECT_NE(run.screen.find("\rsegment 1/2, 32768 of 40960 bytes\rsegment 2/2, 40960 of 40960 bytes\r\n"),
                      std::string::npos)
                << run.screen;
        }
    }
}

} // namespace
} // namespace veldrane::cli::test
#endif
