/*
 * Gathers what a command has to tell and writes it out, as text when it comes or as one JSON
 * document at the end. Fail goes through Finish, and with JSON on each call of Finish prints the
 * whole document, so a command must end in exactly one Fail or Finish. The free functions give
 * addresses and status numbers the same form in all commands.
 */
#include "cli/Report.h"

#include "common/StatusNames.h"
#include "scsi/SenseNames.h"

#include <cstring>

namespace veldrane::cli {

const char* ExitStatusName(ExitStatus status)
{
    switch (status) {
    case kExitSuccess:
        return "success";
    case kExitLibraryError:
        return "library_error";
    case kExitUsage:
        return "usage";
    case kExitRefused:
        return "refused";
    case kExitDownloadFailed:
        return "download_failed";
    case kExitNotActive:
        return "not_active";
    case kExitUnexpected:
        return "unexpected_revision";
    case kExitFileError:
        return "file_error";
    }
    return "unknown";
}

Report::Report(Streams& streams, CommandKind command, bool json) : streams_(streams), json_(json)
{
    // The ordered JSON type keeps keys in the order of insertion, so these two head the document.
    document_["schema_version"] = kSchemaVersion;
    document_["command"] = CommandName(command);
}

void Report::Text(const std::string& text)
{
    if (json_) return;
    std::fputs(text.c_str(), streams_.out);
    // Flushed at once, so that a line such as "Downloading ..." shows before the long call that
    // follows it.
    std::fflush(streams_.out);
}

ExitStatus Report::Fail(ExitStatus status, const char* reason, const std::string& message)
{
    std::fprintf(streams_.err, "veldrane: %s\n", message.c_str());
    std::fflush(streams_.err);
    // Recorded before Finish, which prints the document; the message above goes to the error
    // stream with or without JSON.
    document_["error"] = {{"kind", ExitStatusName(status)}, {"reason", reason}, {"message", message}};
    return Finish(status);
}

ExitStatus Report::Finish(ExitStatus status)
{
    if (json_) {
        document_["exit_status"] = static_cast<int>(status);
        std::fputs(document_.dump(2).c_str(), streams_.out);
        std::fputc('\n', streams_.out);
        std::fflush(streams_.out);
    }
    return status;
}

Json AddressJson(const MemberAddress& address)
{
    return {{"adapter", address.adapter}, {"channel", address.channel}, {"target", address.target}};
}

std::string AddressText(const MemberAddress& address)
{
    return std::to_string(address.adapter) + ":" + std::to_string(address.channel) + ":" +
           std::to_string(address.target);
}

Json StatusJson(uint32_t status)
{
    const char* name = StatusName(status);
    return {{"code", status}, {"name", name != nullptr ? Json(name) : Json(nullptr)}};
}

std::string StatusText(uint32_t status)
{
    const char* name = StatusName(status);
    std::string text = std::to_string(status);
    if (name != nullptr) text += std::string(" (") + name + ")";
    return text;
}

const char* ScsiStatusName(uint32_t status)
{
    constexpr uint32_t kStatusBytes = 0x100;
    // A status byte ends at 255, so 256 and up cannot be one and give null, as does 0.
    if (status == 0 || status >= kStatusBytes) return nullptr;
    const char* name = scsi::StatusName(status);
    // The lookup answers the word "unknown" for a byte it has no name for; null in its place lets
    // callers test the pointer alone.
    return std::strcmp(name, "unknown") == 0 ? nullptr : name;
}

} // namespace veldrane::cli
