// What a command tells: its text on standard output, its messages on standard
// error, and with --json one JSON document on standard output at its end
// (docs/cli-json.md), which also carries a failure's kind, reason and message.
#pragma once

#include "cli/Arguments.h"
#include "cli/ExitStatus.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace veldrane::cli {

using Json = nlohmann::ordered_json;

// Raised when the documents change in a way an old reader would misread.
constexpr int kSchemaVersion = 1;

struct Streams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    std::FILE* in = stdin;
    bool outTerminal = false;
    bool inTerminal = false;
};

// The name of an exit status in documents: "success", "usage", "refused", ...
const char* ExitStatusName(ExitStatus status);

class Report {
public:
    Report(Streams& streams, CommandKind command, bool json);

    Streams& Io() { return streams_; }
    bool IsJson() const { return json_; }
    // The command's document; filled by the command, written by Finish.
    cli::Json& Document() { return document_; }
    // Text for people, written only without --json.
    void Text(const std::string& text);

    // Writes "veldrane: message" on standard error and, with --json, records
    // the failure in the document; then Finish.
    ExitStatus Fail(ExitStatus status, const char* reason, const std::string& message);
    // With --json, writes the document with its exit status; returns status.
    ExitStatus Finish(ExitStatus status);

private:
    Streams& streams_;
    bool json_;
    cli::Json document_;
};

// {"adapter": A, "channel": C, "target": T}
cli::Json AddressJson(const MemberAddress& address);
// "A:C:T"
std::string AddressText(const MemberAddress& address);
// {"code": N, "name": "ERROR_..."} (name null for a number without a name)
cli::Json StatusJson(uint32_t status);
// "1004001 (SCSI_ERR_NO_CAPABILITY)", or the number alone.
std::string StatusText(uint32_t status);
// A drive command's status read as the status byte the drive ended it with
// ("CHECK CONDITION", "BUSY", ...); null for 0 and for other numbers.
const char* ScsiStatusName(uint32_t status);

} // namespace veldrane::cli
