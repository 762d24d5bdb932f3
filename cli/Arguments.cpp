/*
 * Turns the command line into an Arguments value, driven by two tables: one of commands, one of
 * options with the commands each belongs to. ParseArguments finds the command first, because its
 * row decides whether an address is expected and which options are accepted. It then walks the
 * remaining words once, handing options to Apply and the address to ParseAddress, and checks what
 * the options need of each other only at the end, so their order is free. Problems travel back as
 * text, and an empty text means success.
 */
#include "cli/Arguments.h"

#include <cstring>
#include <iterator>

namespace veldrane::cli {

namespace {

struct CommandRow {
    const char* name;
    CommandKind kind;
    bool takesAddress;
};

// The order matters: a row's place here is its bit in the kFor masks below, so a row inserted or
// moved means changing those masks too.
const CommandRow kCommands[] = {
    {"list", CommandKind::List, false},          {"update", CommandKind::Update, true},
    {"selftest", CommandKind::SelfTest, true},   {"smart", CommandKind::Smart, true},
    {"readiness", CommandKind::Readiness, true},
};

// Which commands an option belongs to, as bits of their place in kCommands.
constexpr unsigned kForList = 1u << 0;
constexpr unsigned kForUpdate = 1u << 1;
constexpr unsigned kForSelfTest = 1u << 2;
// Five bits for the five rows of kCommands; a sixth command needs a wider mask.
constexpr unsigned kEvery = 0x1Fu;

enum class Option { Help, Json, Trace, Catalog, Image, Revision, DryRun, Yes, Force, Short, Extended, Abort, Results };

struct OptionRow {
    const char* name;
    Option option;
    bool takesValue;
    // The kFor bits of the commands that accept the option.
    unsigned commands;
};

const OptionRow kOptions[] = {
    {"--help", Option::Help, false, kEvery},
    {"-h", Option::Help, false, kEvery},
    {"--json", Option::Json, false, kEvery},
    {"--trace", Option::Trace, true, kEvery},
    {"--catalog", Option::Catalog, true, kForList | kForUpdate},
    {"--image", Option::Image, true, kForUpdate},
    {"--revision", Option::Revision, true, kForUpdate},
    {"--dry-run", Option::DryRun, false, kForUpdate},
    {"--yes", Option::Yes, false, kForUpdate},
    {"--force", Option::Force, false, kForUpdate},
    {"--short", Option::Short, false, kForSelfTest},
    {"--extended", Option::Extended, false, kForSelfTest},
    {"--abort", Option::Abort, false, kForSelfTest},
    {"--results", Option::Results, false, kForSelfTest},
};

const CommandRow* FindCommand(std::string_view name)
{
    for (const CommandRow& row : kCommands) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// Update is the second row, so its bit is 1u << 1, the same as kForUpdate.
unsigned CommandBit(CommandKind kind)
{
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        if (kCommands[i].kind == kind) return 1u << i;
    }
    return kEvery;
}

const OptionRow* FindOption(std::string_view name)
{
    for (const OptionRow& row : kOptions) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// A number 0..255 of decimal digits only.
bool ParseByte(std::string_view text, const char* what, uint8_t& value, std::string* error)
{
    // The length limit keeps the sum below from overflowing: eight digits reach at most
    // 99,999,999. Leading zeros are accepted within it, so 007 is 7.
    if (text.empty() || text.size() > 8) {
        *error = std::string(what) + " '" + std::string(text) + "' is not a number from 0 to 255";
        return false;
    }
    unsigned number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            *error = std::string(what) + " '" + std::string(text) + "' is not a number from 0 to 255";
            return false;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    // Reached by text that is all digits, so 256 is told as out of range while 2x6 is told as not
    // a number.
    if (number > 255) {
        *error = std::string(what) + " " + std::string(text) + " is out of range: at most 255";
        return false;
    }
    value = static_cast<uint8_t>(number);
    return true;
}

// Returns an empty text when the revision is acceptable, otherwise the message for the user.
std::string CheckRevision(const std::string& revision)
{
    if (revision.empty()) return "--revision needs a revision of 1 to 4 characters";
    if (revision.size() > kRevisionLength) {
        return "revision '" + revision + "' is longer than 4 characters (a disk reports 4)";
    }
    for (const char c : revision) {
        // 0x21 to 0x7E are the printable ASCII characters without the blank. Bytes above 0x7F are
        // refused whether char is signed or not: they are either negative or greater than 0x7E.
        if (c < 0x21 || c > 0x7E) return "revision '" + revision + "' holds a blank or a character that is not ASCII";
    }
    return {};
}

// value is null unless the row has takesValue set, so a case that reads value needs that flag in
// kOptions. A repeated option overwrites the earlier one, and the four self-test options share one
// field: --short --abort leaves Abort.
std::string Apply(const OptionRow& row, const char* value, Arguments& arguments)
{
    switch (row.option) {
    case Option::Help:
        arguments.help = true;
        break;
    case Option::Json:
        arguments.json = true;
        break;
    case Option::Trace:
        arguments.trace = value;
        break;
    case Option::Catalog:
        arguments.catalog = value;
        break;
    case Option::Image:
        arguments.image = value;
        break;
    case Option::Revision:
        arguments.revision = value;
        return CheckRevision(value);
    case Option::DryRun:
        arguments.dryRun = true;
        break;
    case Option::Yes:
        arguments.yes = true;
        break;
    case Option::Force:
        arguments.force = true;
        break;
    case Option::Short:
        arguments.selfTest = SelfTestAction::Short;
        break;
    case Option::Extended:
        arguments.selfTest = SelfTestAction::Extended;
        break;
    case Option::Abort:
        arguments.selfTest = SelfTestAction::Abort;
        break;
    case Option::Results:
        arguments.selfTest = SelfTestAction::Results;
        break;
    }
    return {};
}

// What the options of a command need of each other, once all are read.
std::string CheckCombination(const Arguments& arguments)
{
    if (arguments.command != CommandKind::Update) return {};
    // An image given as an empty text counts as missing.
    if (arguments.image.empty()) return "update needs --image FILE";
    if (arguments.revision && !arguments.catalog.empty()) return "give --revision or --catalog, not both";
    return {};
}

} // namespace

std::string ParseArguments(int argc, const char* const* argv, Arguments& arguments)
{
    // Clears what an earlier parse left, so the defaults hold for every option not given.
    arguments = Arguments{};
    int at = 1;
    // Help ahead of a command leaves command at None, so the caller shows the help for no
    // particular command. Words after it are not looked at.
    if (at < argc && (std::strcmp(argv[at], "--help") == 0 || std::strcmp(argv[at], "-h") == 0)) {
        arguments.help = true;
        return {};
    }
    if (at >= argc) return "no command given";
    const CommandRow* command = FindCommand(argv[at]);
    if (command == nullptr) return std::string("unknown command '") + argv[at] + "'";
    // Set before the options are read, so that after an error further on the caller can still show
    // this command's help.
    arguments.command = command->kind;
    const unsigned bit = CommandBit(command->kind);
    bool haveAddress = false;
    for (++at; at < argc; ++at) {
        const std::string_view word = argv[at];
        // A single dash is not an option; it goes on to be read as an address or refused as an
        // argument.
        if (word.size() > 1 && word[0] == '-') {
            const OptionRow* option = FindOption(word);
            // An unknown option and one that belongs to another command get the same answer: list
            // --yes says that list has no option --yes.
            if (option == nullptr || (option->commands & bit) == 0) {
                return std::string(command->name) + " has no option " + std::string(word);
            }
            const char* value = nullptr;
            if (option->takesValue) {
                if (at + 1 >= argc) return std::string(word) + " needs a value";
                // The next word is taken as it stands, even with a leading dash: in --image --yes
                // the file is named --yes.
                value = argv[++at];
            }
            const std::string problem = Apply(*option, value, arguments);
            // Stops at the first problem; arguments then holds what was read up to there.
            if (!problem.empty()) return problem;
        } else if (command->takesAddress && !haveAddress) {
            // Only the first plain word is read as the address. A second one falls to the branch
            // below and is refused.
            std::string problem;
            if (!ParseAddress(word, arguments.address, &problem)) return problem;
            haveAddress = true;
        } else {
            return std::string(command->name) + " takes no argument '" + std::string(word) + "'";
        }
    }
    // Help waives the address and the checks between options, but a bad word anywhere on the line
    // has already been reported by now.
    if (arguments.help) return {};
    if (command->takesAddress && !haveAddress) {
        return std::string(command->name) + " needs the disk's address A:C:T (adapter:channel:target)";
    }
    return CheckCombination(arguments);
}

bool ParseAddress(std::string_view text, MemberAddress& address, std::string* error)
{
    const char* const names[] = {"adapter", "channel", "target"};
    uint8_t parts[3] = {};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = text.find(':', start);
        const bool last = i == 2;
        // The first two parts must end at a colon and the third must not: 0:1 fails at the second
        // part, 0:1:2:3 at the third.
        if (last != (colon == std::string_view::npos)) {
            *error = "address '" + std::string(text) + "' is not A:C:T (three numbers split by colons, as 0:1:2)";
            return false;
        }
        const std::string_view part = text.substr(start, last ? std::string_view::npos : colon - start);
        if (!ParseByte(part, names[i], parts[i], error)) {
            *error = "address '" + std::string(text) + "': " + *error;
            return false;
        }
        // After the last part colon is npos and this wraps to 0, which is not used because the
        // loop ends.
        start = colon + 1;
    }
    // The initializer runs target, channel, adapter, the reverse of the typed order, so 0:1:2
    // becomes {2, 1, 0}. It is written only once all three parts are good; on failure address
    // keeps its old value.
    address = MemberAddress{parts[2], parts[1], parts[0]};
    return true;
}

const char* CommandName(CommandKind command)
{
    for (const CommandRow& row : kCommands) {
        if (row.kind == command) return row.name;
    }
    return "veldrane";
}

} // namespace veldrane::cli
