#include "cli/Cli.h"

#include "api/HostSelection.h"
#include "cli/Arguments.h"
#include "cli/DriveCommands.h"
#include "cli/Help.h"
#include "cli/ListCommand.h"
#include "cli/Session.h"
#include "cli/UpdateCommand.h"

#include <cstdio>

namespace veldrane::cli {

namespace {

ExitStatus Dispatch(const Arguments& arguments, Report& report)
{
    switch (arguments.command) {
    case CommandKind::List:
        return RunList(arguments, report);
    case CommandKind::Update:
        return RunUpdate(arguments, report);
    case CommandKind::SelfTest:
        return RunSelfTest(arguments, report);
    case CommandKind::Smart:
        return RunSmart(arguments, report);
    case CommandKind::Readiness:
        return RunReadiness(arguments, report);
    case CommandKind::None:
        break;
    }
    return kExitUsage;
}

// Builds the library over the chosen host; a refused machine description is
// told on standard error, and the library then fails its first call.
void StartOverChosenHost(Streams& streams)
{
    std::string refusal;
    std::shared_ptr<Host> chosen = ChooseHost(&refusal);
    if (!refusal.empty()) std::fprintf(streams.err, "veldrane: %s\n", refusal.c_str());
    StartLibrary(chosen, chosen);
}

} // namespace

ExitStatus RunCli(int argc, const char* const* argv, Streams& streams)
{
    Arguments arguments;
    const std::string problem = ParseArguments(argc, argv, arguments);
    if (!problem.empty()) {
        std::fprintf(streams.err, "veldrane: %s\n%s", problem.c_str(), CommandHelp(arguments.command));
        return kExitUsage;
    }
    if (arguments.help) {
        std::fputs(CommandHelp(arguments.command), streams.out);
        return kExitSuccess;
    }
    StartOverChosenHost(streams);
    Report report(streams, arguments.command, arguments.json);
    const ExitStatus status = Dispatch(arguments, report);
    StopLibrary();
    return status;
}

} // namespace veldrane::cli
