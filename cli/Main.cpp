// veldrane: lists a machine's storage, updates disk firmware and runs drive
// diagnostics from scripts. See `veldrane --help`.
#include "cli/Cli.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Whether a person is at the other end of the stream. On Windows _isatty is
// true for every character device, the NUL device among them, so only a
// console counts: its handle answers GetConsoleMode.
bool IsTerminal(std::FILE* stream)
{
#if defined(_WIN32)
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    return handle != -1 && GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    veldrane::cli::Streams streams;
    streams.outTerminal = IsTerminal(stdout);
    streams.inTerminal = IsTerminal(stdin);
    return veldrane::cli::RunCli(argc, argv, streams);
}
