// The command line of veldrane: a command, the address of a disk where the
// command needs one, and options in any order after the command.
#pragma once

#include "veldrane.h"

#include <optional>
#include <string>
#include <string_view>

namespace veldrane::cli {

enum class CommandKind { None, List, Update, SelfTest, Smart, Readiness };
enum class SelfTestAction { Results, Short, Extended, Abort };

// The longest firmware revision a disk reports (INQUIRY bytes 32-35).
constexpr std::size_t kRevisionLength = 4;

struct Arguments {
    CommandKind command = CommandKind::None;
    bool help = false;
    bool json = false;
    std::string trace; // empty: no trace
    MemberAddress address{};
    std::string image;
    std::optional<std::string> revision;
    std::string catalog; // empty: none
    bool dryRun = false;
    bool yes = false;
    bool force = false;
    SelfTestAction selfTest = SelfTestAction::Results;
};

// Fills arguments from argv[1...]; returns an empty text, or what is wrong
// with the command line.
std::string ParseArguments(int argc, const char* const* argv, Arguments& arguments);

// "A:C:T", three decimal numbers 0..255; false with *error saying why not.
bool ParseAddress(std::string_view text, MemberAddress& address, std::string* error);

// The command's name as typed ("list", "update", ...); "veldrane" for none.
const char* CommandName(CommandKind command);

} // namespace veldrane::cli
