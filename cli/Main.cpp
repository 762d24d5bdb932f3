// veldrane: lists a machine's storage, updates disk firmware and runs drive
// diagnostics from scripts. See `veldrane --help`.
#include "cli/Cli.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool IsTerminal(std::FILE* stream)
{
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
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
