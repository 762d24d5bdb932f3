#include "cli/Cli.h"

#include "api/HostSelection.h"
#include "cli/Arguments.h"
#include "cli/DriveCommands.h"
#include "cli/Help.h"
#include "cli/ListCommand.h"
#include "cli/Session.h"
#include "cli/UpdateCommand.h"
#include "host/trace/TraceFileSink.h"
#include "host/trace/TracingHost.h"
#include "trace/TraceLine.h"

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

// Builds the library over the chosen host, wrapped in a trace of every device
// command when asked. A refused machine description is told on standard
// error, and the library then fails its first call. Returns the trace's sink,
// or null with *error saying why the trace file cannot be written.
std::shared_ptr<TraceFileSink> StartOverChosenHost(const Arguments& arguments, Streams& streams, std::string* error)
{
    std::shared_ptr<TraceFileSink> sink;
    if (!arguments.trace.empty()) {
        sink = TraceFileSink::Open(arguments.trace, arguments.json ? TraceJson : TraceText, error);
        if (!sink) return nullptr;
    }
    std::string refusal;
    std::shared_ptr<Host> chosen = ChooseHost(&refusal);
    if (!refusal.empty()) std::fprintf(streams.err, "veldrane: %s\n", refusal.c_str());
    std::shared_ptr<Host> used = sink ? std::make_shared<TracingHost>(chosen, sink) : chosen;
    StartLibrary(chosen, used);
    return sink;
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
    Report report(streams, arguments.command, arguments.json);
    std::string traceError;
    const std::shared_ptr<TraceFileSink> trace = StartOverChosenHost(arguments, streams, &traceError);
    if (!arguments.trace.empty() && !trace) return report.Fail(kExitFileError, "trace_unwritable", traceError);
    const ExitStatus status = Dispatch(arguments, report);
    StopLibrary();
    // A trace that lost lines is told; the command's own status stands.
    if (trace && !trace->Failure().empty()) std::fprintf(streams.err, "veldrane: %s\n", trace->Failure().c_str());
    return status;
}

} // namespace veldrane::cli
