// Prepares the Wine prefix the test runs in, runs the checker in it and cleans
// up. The SCSI port keys are volatile (the host takes nothing else below
// HARDWARE) and live only while this wineserver runs, so the checker is started
// from here, in the same session. Exit code: the checker's; 2 when the prefix
// could not be prepared or the checker not started; 3 when only the cleanup failed.
#include "PrefixSetup.h"
#include "ProgramFolder.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kChecker[] = "test_wine_check.exe";

// Starts the checker with this program's arguments, waits, and returns its exit
// code, or 2 when it cannot be started.
int RunChecker(const std::string& folder, int argc, char** argv)
{
    const std::string program = folder + "\\" + kChecker;
    std::string commandLine = "\"" + program + "\"";
    for (int i = 1; i < argc; ++i) commandLine += std::string(" \"") + argv[i] + "\"";

    // The library must use the real host: no host description.
    SetEnvironmentVariableA("VELDRANE_HOST", nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        std::fprintf(stderr, "wine_setup: cannot start %s: error %lu\n", program.c_str(), GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = wine_test::ProgramFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "wine_setup: cannot tell where this program lies\n");
        return 2;
    }
    std::size_t found = 0;
    if (!wine_setup::RemoveLayout(&found)) return 2;
    if (found != 0) std::printf("wine_setup: removed %zu SCSI port keys the prefix had already\n", found);

    if (!wine_setup::CreateLayout(folder)) {
        wine_setup::RemoveLayout();
        return 2;
    }
    std::fflush(stdout);
    int code = RunChecker(folder, argc, argv);
    if (!wine_setup::RemoveLayout() && code == 0) code = 3;
    return code;
}
