/*
 * Keeps the help texts as constants and chooses one by command. They are written by hand, not
 * derived from the argument parser or the exit status enum, so a change to an option, a command or
 * an exit status has to be repeated here. Callers get pointers to static storage, which stay valid
 * for the whole run and must not be freed.
 */
#include "cli/Help.h"

namespace veldrane::cli {

namespace {

// Neighbouring string literals join into one text, so each printed line needs its own \n; without
// it two lines would run together.
const char kList[] = "veldrane list [--json] [--catalog FILE] [--trace FILE]\n"
                     "  Lists the adapters, the devices and the logical drives with their members.\n"
                     "  --catalog FILE  also each device's update state, proposed revision and image,\n"
                     "                  matched against the firmware catalog FILE\n";

// --revision and --catalog are shown as alternatives because both supply the same thing, the
// revision the image carries.
const char kUpdate[] =
    "veldrane update A:C:T --image FILE [--revision REV | --catalog FILE] [--dry-run] [--yes] [--force]\n"
    "                [--json] [--trace FILE]\n"
    "  Downloads the firmware image FILE to the disk at adapter A, channel C, target T, then\n"
    "  reads its revision again to tell whether the new firmware runs.\n"
    "  --revision REV  the revision the image carries (at most 4 characters)\n"
    "  --catalog FILE  take that revision from the firmware catalog's entry for the disk\n"
    "  --dry-run       print the WRITE BUFFER commands that would be sent; send nothing\n"
    "  --yes           do not ask for confirmation (needed without a terminal)\n"
    "  --force         send the image even when the disk already runs its revision, or the\n"
    "                  catalog has no update for it\n"
    "  Refused: a disk listed as a member of a logical drive; on Linux a disk in use\n"
    "  (mounted, swap, or under a RAID or device-mapper device).\n";

// The options stand for one action each, hence the bars between them. A started test runs on in
// the background, so its outcome takes a second call, which is why showing results is the default.
const char kSelfTest[] =
    "veldrane selftest A:C:T [--short | --extended | --abort | --results] [--json] [--trace FILE]\n"
    "  The drive's own self-test: start a short or extended one in the background,\n"
    "  abort the one running, or (the default) show its progress and the results log.\n";

// Only the address and the two options common to all commands apply here.
const char kSmart[] = "veldrane smart A:C:T [--json] [--trace FILE]\n"
                      "  Whether the drive predicts its own failure (SMART).\n";

// The stages stand in the order of kReadinessLevels in cli/DriveCommands.cpp, where each level is
// one step further. A new level belongs in both places.
const char kReadiness[] = "veldrane readiness A:C:T [--json] [--trace FILE]\n"
                          "  How far the drive answers: INQUIRY, TEST UNIT READY, a read, a volume, a file.\n";

// The exit status table repeats the values 0 to 7 of cli/ExitStatus.h in words, and the command
// list has one line for each CommandKind except None. Both must follow when those enums change.
const char kGeneral[] = "usage: veldrane COMMAND [ARGUMENTS] [--json] [--trace FILE]\n"
                        "\n"
                        "Commands (each takes --help):\n"
                        "  list        adapters, devices and logical drives\n"
                        "  update      download a firmware image to a disk and check that it runs\n"
                        "  selftest    start, abort or read the drive's self-test\n"
                        "  smart       the drive's failure prediction\n"
                        "  readiness   how far the drive answers\n"
                        "\n"
                        "Every command:\n"
                        "  --json        one JSON document on standard output (schema: docs/cli-json.md)\n"
                        "  --trace FILE  write every command sent to a device to FILE, one line each (JSON lines\n"
                        "                with --json)\n"
                        "\n"
                        "The machine: VELDRANE_HOST names a simulated machine's description, or \"none\";\n"
                        "unset, the machine this runs on.\n"
                        "\n"
                        "Exit status:\n"
                        "  0  success; after an update, the new revision runs\n"
                        "  1  the library failed (listing the machine, or a drive command)\n"
                        "  2  the command line is wrong\n"
                        "  3  the update was refused or not confirmed; nothing reached the disk\n"
                        "  4  the download failed; the old firmware stays\n"
                        "  5  downloaded, not yet active: the old revision still runs (reset or power cycle)\n"
                        "  6  downloaded, but the disk reports an unexpected revision\n"
                        "  7  a file (image, catalog, trace) cannot be read, written or understood\n";

} // namespace

const char* GeneralHelp() { return kGeneral; }

const char* CommandHelp(CommandKind command)
{
    // There is no default label, so a compiler that checks switches over enums can warn when a new
    // command has no help text.
    switch (command) {
    case CommandKind::List:
        return kList;
    case CommandKind::Update:
        return kUpdate;
    case CommandKind::SelfTest:
        return kSelfTest;
    case CommandKind::Smart:
        return kSmart;
    case CommandKind::Readiness:
        return kReadiness;
    // Leaves the switch to share the return below.
    case CommandKind::None:
        break;
    }
    // Also catches a value outside the enumerators, so the result is never null.
    return kGeneral;
}

} // namespace veldrane::cli
