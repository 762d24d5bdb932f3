#include "support/ProgramRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace veldrane::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kInputFile = "tool-input.txt";
constexpr const char* kOutputFile = "tool-output.txt";
constexpr const char* kErrorFile = "tool-errors.txt";
constexpr const char* kRequestFile = "tool-requests.log";

fs::path ThisProgram()
{
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(std::string(path, length));
#else
    return fs::read_symlink("/proc/self/exe");
#endif
}

void SetVariable(const char* name, const std::string& value)
{
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

std::string FileText(const char* name)
{
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string result;
    for (const char c : text.str()) {
        if (c != '\r') result.push_back(c);
    }
    return result;
}

int ExitCodeOf(int systemResult)
{
#if defined(_WIN32)
    return systemResult;
#else
    return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1;
#endif
}

} // namespace

std::string ProgramBesideThis(const std::string& fileName) { return (ThisProgram().parent_path() / fileName).string(); }

ProgramRun RunProgram(const std::string& fileName, const std::vector<std::string>& arguments, const std::string& input,
                      const std::string& hostPath)
{
    {
        std::ofstream file(kInputFile, std::ios::binary);
        file << input;
    }
    SetVariable("VELDRANE_HOST", hostPath);
    SetVariable("VELDRANE_REQUEST_LOG", (fs::current_path() / kRequestFile).string());

    // Appended piece by piece: GCC 12's optimiser misreads "text" + text as
    // an overlapping copy.
    std::string command;
#if defined(_WIN32)
    command += ProgramBesideThis(fileName);
#else
    command += '\'';
    command += ProgramBesideThis(fileName);
    command += '\'';
#endif
    for (const std::string& argument : arguments) {
        command += ' ';
        command += argument;
    }
    for (const char* part : {" <", kInputFile, " >", kOutputFile, " 2>", kErrorFile}) command += part;
    std::fflush(nullptr);
    const int result = std::system(command.c_str());

    SetVariable("VELDRANE_HOST", "");
    SetVariable("VELDRANE_REQUEST_LOG", "");
    ProgramRun run;
    run.exitCode = ExitCodeOf(result);
    run.output = FileText(kOutputFile);
    run.errors = FileText(kErrorFile);
    std::istringstream lines(FileText(kRequestFile));
    for (std::string line; std::getline(lines, line);) run.requests.push_back(line);
    return run;
}

} // namespace veldrane::testing
