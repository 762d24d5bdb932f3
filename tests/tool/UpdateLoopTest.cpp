// The interactive update: what each answer at the prompt does, the
// confirmation, the download report with its failures, the states an attempt
// leaves and the reminder on leaving.
#include "tool/UpdateLoop.h"
#include "ScriptedLibrary.h"
#include "ToolFixtures.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ombrelix {
namespace {

using namespace test;

// The end of the disk prompt, which has no line end. Typed answers are not echoed into the
// captured output, so the reply follows this text at once.
const char* const kPrompt = "To exit, type 0 (zero), x, or q: ";
// Opens the screens of each round; Rounds cuts the output at this text.
const char* const kScreensStart = "\nThe following storage adapters";
const char* const kInvalid = "Invalid entry. Please enter numeric character\n";
// The 3 is the number of disks in LoopBench and has to change with it.
const char* const kLoopOutOfRangeMessage = "Disk number out of range. Valid disk number is 1 to 3 \n";
const char* const kLoopNotAvailableMessage = "\nFirmware update is not available for this disk\n";
const char* const kLoopNotSupportedMessage = "\nFirmware update on this adapter is not supported\n";
const char* const kLoopEligibleMessage = "\nDrive state is OK for downloading firmware image\n";
// Address and versions are those LoopBench gives disk 1: 0:1:5, revision 0001, proposed 0002. The
// text ends without a line end, so a download report continues directly behind the colon.
const char* const kConfirmDisk1 = "Do you really want to update this drive firmware?\n"
                                  "  Adapter = 0  Channel = 1  Target = 5 \n"
                                  "  Existing disk firmware version: [0001] \n"
                                  "  Proposed disk firmware version: [0002] \n"
                                  "Type \"Y\" to update firmware, \"N\" (or other key) to cancel:";
const char* const kConfirmDisk3 = "Do you really want to update this drive firmware?\n"
                                  "  Adapter = 1  Channel = 0  Target = 3 \n"
                                  "  Existing disk firmware version: [0001] \n"
                                  "  Proposed disk firmware version: [0003] \n"
                                  "Type \"Y\" to update firmware, \"N\" (or other key) to cancel:";
const char* const kReminder = "If any logical drives were taken off-line to upgrade firmware,\n"
                              "be sure to put them on-line now.\n";
// The report of a download in which each step succeeds. The readiness 3 and the initiator 7 come
// from what LoopBench scripts.
const char* const kDownloadToDisk1 = "Targeting to device (A:C:T): 0:1:5\n\n"
                                     "Accessing adapter 0 ... done.\n"
                                     "FIBER initiator 7 running zqfcarr by Brantix.\n\n"
                                     "Device readiness: 3 (error 0/0h)\n"
                                     "Reading firmware file 'FW0002.BIN' ... done.\n"
                                     "Downloading image to device ... done.\n";

// An image with line ends, a zero and the end-of-file mark of text streams.
const std::string kImage("FW\x00\x01\r\n\x1A\xFF"
                         "0002",
                         12);

// The output round by round, each from its screens up to the next round's.
std::vector<std::string> Rounds(const std::string& output)
{
    std::vector<std::string> rounds;
    // Text ahead of the first screens belongs to no round and is dropped. The next search starts
    // one character further on, as it would otherwise find the same place again and never end.
    for (std::size_t at = output.find(kScreensStart); at != std::string::npos;) {
        const std::size_t next = output.find(kScreensStart, at + 1);
        // The last round has no successor and runs to the end of the output.
        rounds.push_back(output.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return rounds;
}

// What the loop answered after the disk prompt of each round.
std::vector<std::string> Replies(const std::string& output)
{
    std::vector<std::string> replies;
    for (const std::string& round : Rounds(output)) {
        const std::size_t prompt = round.find(kPrompt);
        EXPECT_NE(prompt, std::string::npos) << round;
        // A round without the prompt has already failed the check above; skipping it keeps the
        // npos out of the arithmetic. The list is then shorter than the number of rounds.
        if (prompt != std::string::npos) replies.push_back(round.substr(prompt + std::strlen(kPrompt)));
    }
    return replies;
}

bool Received(const ScriptedLibrary& library, const std::string& call)
{
    // Compares the whole recorded text, arguments included, so "closeAdapter(1)" does not count as
    // "closeAdapter(0)".
    return std::find(library.received.begin(), library.received.end(), call) != library.received.end();
}

// Three disks: 1 at 0:1:5 behind the fiber-channel adapter with an update,
// 2 at 0:1:6 up to date, 3 at 1:0:3 behind a plain SCSI adapter with an update.
struct LoopBench {
    LoopBench()
    {
        library.adapters = {AdapterRecord(0, ADAPTER_CLASS_FIBER, "zqfcarr", "Brantix", "Brantix FC Array", 7),
                            AdapterRecord(1, ADAPTER_CLASS_SCSI, "zqport", "ZQ", "ZQ Port", 255)};
        // Appears as "Device readiness: 3" in the download reports.
        library.readiness = 3;
        std::vector<DeviceRecord> devices{DeviceRecordAt(0, 1, 5),
                                          DeviceRecordAt(0, 1, 6, "DISKCO  DK318404LC      ", "0002"),
                                          DeviceRecordAt(1, 0, 3)};
        for (DeviceRecord& device : devices) device.sizeMB = 17366;
        // Has to come before the SetUpgrade calls, because it allocates the upgrade records they
        // fill.
        test::FillInventory(inventory, library.adapters, devices);
        test::SetUpgrade(inventory, 0, kUpdateAvailable, "FW0002.BIN", "0002");
        test::SetUpgrade(inventory, 1, kUpToDate);
        test::SetUpgrade(inventory, 2, kUpdateAvailable, "FW0003.BIN", "0003");
        directory.Write("FW0002.BIN", kImage);
        directory.Write("FW0003.BIN", "3");
        // A file that exists and holds no bytes: reading it succeeds, unlike MISSING.BIN, which is
        // not created here.
        directory.Write("EMPTY.BIN", "");
    }

    std::string Run(const std::string& answers, bool fiberOnly = true)
    {
        // Console and input are new for each run, while the inventory and the library belong to
        // the bench, so a test can examine the states and calls that a run left behind.
        CapturedConsole console;
        TypedInput input(answers);
        Session session{inventory, library.Entries(), console.Writer(), input.Stream()};
        RunUpdateLoop(session, fiberOnly);
        return console.Text();
    }

    test::WorkingDirectory directory;
    ScriptedLibrary library;
    Inventory inventory;
};

TEST(RunUpdateLoop, WholeRound)
{
    LoopBench bench;
    // 35551232 blocks show as 17359 in the -MB-- column, at 2048 blocks to the megabyte: 17359 *
    // 2048 = 35551232. The member {0, 3} is disk 3 and is printed as [0:3], channel before target.
    bench.library.logicalDrives = {LogicalDrive(1, 0, 0, {{0, 3}}, 1, LOGICAL_DRIVE_ONLINE, 35551232)};
    // Also fixes the column widths: "Brantix FC Array" is cut to 13 characters, "ZQ Port" is
    // padded to 13, and the maker DISKCO is cut to 4.
    EXPECT_EQ(bench.Run("q\n"),
              "\nThe following storage adapters were detected on this system:\n"
              "  PORT CLASS  ---NAME--- ---PRODUCT---\n"
              "   0 - FIBER  zqfcarr    Brantix FC Ar\n"
              "   1 -  SCSI  zqport     ZQ Port      \n"
              "\nThe following storage devices were detected on this system:\n"
              "#    A C ID -CLASS- MFG- ---PRODUCT ID--- -MB-- SERIAL NO--- F/W- UPGRADE INFO\n"
              "1  - 0 1  5 DISK    DISK DK318404LC       17366              0001 UPDATE AVAILABLE\n"
              "2  - 0 1  6 DISK    DISK DK318404LC       17366              0002 FIRMWARE UP-TO-DATE\n"
              "3  - 1 0  3 DISK    DISK DK318404LC       17366              0001 UPDATE AVAILABLE\n"
              "\nThe following logical drives were detected on this system:\n"
              "A C T  RAID INFO   -MB--   PHYSICAL DISKS\n"
              "1 0 0  01/  Online 17359 - [0:3]\n"
              "\nType the number of disk drive (1-3) that should be updated.\n"
              "To exit, type 0 (zero), x, or q: "
              "If any logical drives were taken off-line to upgrade firmware,\n"
              "be sure to put them on-line now.\n");
    // Nothing is counted after the drive has been listed, so the reminder printed on leaving rests
    // on a count made before the prompt.
    EXPECT_EQ(bench.library.received,
              (std::vector<std::string>{"countLogicalDrives()", "countLogicalDrives()", "getLogDriveInfo(0)"}));
}

struct AnswerCase {
    const char* what;
    std::string input;
    // One entry for each round, the last being what follows the final prompt.
    std::vector<std::string> replies;
    bool fiberOnly = true;
};

TEST(RunUpdateLoop, WhatEachAnswerDoes)
{
    // An answer that leaves gives a single empty reply. The other two lists have a second, empty
    // entry for the round that follows the message; it ends because the input has run out, which
    // the loop treats like leaving.
    const std::vector<std::string> leaves{""};
    const std::vector<std::string> invalid{kInvalid, ""};
    const std::vector<std::string> outOfRange{kLoopOutOfRangeMessage, ""};
    // For letters the first character decides, so "quit" and "xyz" leave. Digits are read up to
    // the first other character: "3abc" is 3 and "0abc" is 0. A space or a minus sign in front
    // makes the entry invalid. 4294967297 is 2^32 + 1 and would turn into disk 1 if cut to 32
    // bits, and 2147483648 would be negative as a signed 32-bit number; both must count as too
    // large.
    const AnswerCase cases[] = {
        {"Q", "Q\n", leaves},
        {"q", "q\n", leaves},
        {"x", "x\n", leaves},
        {"X", "X\n", leaves},
        {"quit", "quit\n", leaves},
        {"xyz", "xyz\n", leaves},
        {"q with CR LF", "q\r\n", leaves},
        {"0", "0\n", leaves},
        {"00", "00\n", leaves},
        {"0abc", "0abc\n", leaves},
        {"end of input", "", leaves},
        {"a", "a\n", invalid},
        {"N", "N\n", invalid},
        {"hello", "hello\n", invalid},
        {"an empty line", "\n", invalid},
        {"a leading space", " 1\n", invalid},
        {"-1", "-1\n", invalid},
        {"a byte above 127", "\xE9\n", invalid},
        {"a long line is consumed whole", std::string(300, 'a') + "\n", invalid},
        {"3abc picks disk 3", "3abc\n", {kLoopNotSupportedMessage, ""}},
        {"2 with CR LF picks disk 2", "2\r\n", {kLoopNotAvailableMessage, ""}},
        {"one past the last disk", "4\n", outOfRange},
        {"more than 32 bits", "4294967297\n", outOfRange},
        {"just beyond the signed range", "2147483648\n", outOfRange},
        {"many digits", std::string(200, '9') + "\n", outOfRange},
        {"every adapter allowed; end of input at the confirmation is no",
         "3\n",
         {std::string(kLoopEligibleMessage) + kConfirmDisk3, ""},
         false},
        {"one round after another", "a\n4\nq\n", {kInvalid, kLoopOutOfRangeMessage, ""}},
    };
    for (const AnswerCase& c : cases) {
        LoopBench bench;
        EXPECT_EQ(Replies(bench.Run(c.input, c.fiberOnly)), c.replies) << c.what;
        // None of these answers may lead to a download, and fetching the adapter details is the
        // first library call a download makes.
        EXPECT_FALSE(Received(bench.library, "getAdapterDetails(0)") || Received(bench.library, "getAdapterDetails(1)"))
            << c.what;
        // Disk 3 is picked in some of the cases, and a refusal or a missing confirmation must
        // leave its update on offer.
        EXPECT_EQ(bench.inventory.upgrades[2].state, kUpdateAvailable) << c.what;
    }
}

TEST(RunUpdateLoop, UpdatedDiskIsShownSoAndNotOfferedAgain)
{
    LoopBench bench;
    // The second "1" picks the disk that has just been updated.
    const std::string output = bench.Run("1\ny\n1\nq\n");
    EXPECT_EQ(Replies(output),
              (std::vector<std::string>{std::string(kLoopEligibleMessage) + kConfirmDisk1 + kDownloadToDisk1,
                                        kLoopNotAvailableMessage, ""}));
    const std::vector<std::string> rounds = Rounds(output);
    // The rounds are indexed below, so a different number has to end the test here.
    ASSERT_EQ(rounds.size(), 3u);
    const std::string available =
        "1  - 0 1  5 DISK    DISK DK318404LC       17366              0001 UPDATE AVAILABLE\n";
    // The revision column still reads 0001 after the update: the state of the upgrade record
    // changes, the device record does not.
    const std::string updated = "1  - 0 1  5 DISK    DISK DK318404LC       17366              0001 FIRMWARE UPDATED\n";
    EXPECT_NE(rounds[0].find(available), std::string::npos);
    EXPECT_NE(rounds[1].find(updated), std::string::npos);
    EXPECT_NE(rounds[2].find(updated), std::string::npos);
    // The second pick of disk 1 adds no adapter call; the recorded state alone refuses it. The 12
    // is the size of kImage: two letters, six control and high bytes, four digits. With no logical
    // drives there is no getLogDriveInfo call.
    EXPECT_EQ(bench.library.received,
              (std::vector<std::string>{"countLogicalDrives()", "countLogicalDrives()", "countLogicalDrives()",
                                        "getAdapterDetails(0)", "driveReadiness(0,1,5)", "firmwareDownload(0,1,5,12,0)",
                                        "closeAdapter(0)", "countLogicalDrives()", "countLogicalDrives()"}));
    // The zero, the CR LF and the 0x1A must arrive unchanged, which requires the file to be read
    // as binary and its length not to be taken from a terminating zero.
    EXPECT_EQ(bench.library.downloadedImage, kImage);
    EXPECT_EQ(bench.inventory.upgrades[0].state, kFirmwareUpdated);
}

using Script = std::function<void(ScriptedLibrary&)>;

struct StateCase {
    const char* what;
    std::string answers;
    const char* imageFile;
    Script script;
    std::uint32_t state;
    // Whether a download was begun, regardless of how it ended.
    bool attempted;
};

TEST(RunUpdateLoop, StateAnAttemptLeaves)
{
    const Script asScripted = [](ScriptedLibrary&) {};
    // Once confirmed, an attempt ends as updated or failed. A failing readiness does not stop it,
    // while missing adapter details, a missing image or a failing download do. A cancelled or
    // refused pick leaves the update available, so the disk can be picked again.
    const StateCase cases[] = {
        {"downloaded", "1\ny\nq\n", "FW0002.BIN", asScripted, kFirmwareUpdated, true},
        {"downloaded after a failing readiness", "1\nY\nq\n", "FW0002.BIN",
         [](ScriptedLibrary& s) { s.readinessStatus = ERROR_BAD_DEVICE; }, kFirmwareUpdated, true},
        {"the download fails", "1\nyes\nq\n", "FW0002.BIN", [](ScriptedLibrary& s) { s.downloadStatus = 2; },
         kUpdateFailed, true},
        {"no adapter details", "1\ny\nq\n", "FW0002.BIN",
         [](ScriptedLibrary& s) { s.adapterDetailsStatus = ERROR_BAD_DEVICE; }, kUpdateFailed, true},
        {"no image file", "1\ny\nq\n", "MISSING.BIN", asScripted, kUpdateFailed, true},
        {"cancelled", "1\nn\nq\n", "FW0002.BIN", asScripted, kUpdateAvailable, false},
        {"cancelled by an empty answer", "1\n\nq\n", "FW0002.BIN", asScripted, kUpdateAvailable, false},
        {"refused while in use", "1\ny\nq\n", "FW0002.BIN",
         [](ScriptedLibrary& s) {
             // A logical drive, online by default, whose member is channel 1, target 5 on adapter
             // 0. That is the address of disk 1, which makes the disk count as in use.
             s.logicalDrives = {LogicalDrive(0, 0, 0, {{1, 5}})};
         },
         kUpdateAvailable, false},
    };
    for (const StateCase& c : cases) {
        LoopBench bench;
        // Replaces the record the bench prepared, so that a case can name an image that does not
        // exist.
        test::SetUpgrade(bench.inventory, 0, kUpdateAvailable, c.imageFile, "0002");
        c.script(bench.library);
        bench.Run(c.answers);
        EXPECT_EQ(bench.inventory.upgrades[0].state, c.state) << c.what;
        // Closing the adapter serves as the mark of an attempt because it happens on the failing
        // paths too, even when the adapter details could not be had.
        EXPECT_EQ(Received(bench.library, "closeAdapter(0)"), c.attempted) << c.what;
        // The other two disks must keep their states whatever happens to disk 1.
        EXPECT_EQ(bench.inventory.upgrades[1].state, kUpToDate) << c.what;
        EXPECT_EQ(bench.inventory.upgrades[2].state, kUpdateAvailable) << c.what;
    }
}

struct ReminderCase {
    const char* what;
    std::size_t logicalDrives;
    StatusCode countStatus;
    bool reminded;
};

TEST(RunUpdateLoop, ReminderOnLeavingWhenThereAreLogicalDrives)
{
    // In the last case two drives exist but their count fails, and no reminder is given.
    const ReminderCase cases[] = {
        {"no logical drives", 0, 0, false},
        {"one logical drive", 1, 0, true},
        {"two logical drives", 2, 0, true},
        {"the drives cannot be counted", 2, ERROR_BAD_DEVICE, false},
    };
    for (const ReminderCase& c : cases) {
        // Leaving by letter, by zero and by the end of the input must all take the same way out.
        for (const char* leaving : {"q\n", "0\n", ""}) {
            LoopBench bench;
            // The entries are copies of one drive, as just their number matters here.
            bench.library.logicalDrives.assign(c.logicalDrives, LogicalDrive(1, 0, 0, {{0, 3}}));
            bench.library.countLogicalDrivesStatus = c.countStatus;
            // The prompt is part of the expected ending, so without a reminder the output has to
            // stop right behind the prompt; an unexpected reminder would fail the check.
            const std::string tail = std::string(kPrompt) + (c.reminded ? kReminder : "");
            EXPECT_TRUE(bench.Run(leaving).ends_with(tail)) << c.what << ", leaving with " << leaving;
        }
    }
}

TEST(ConfirmUpdate, YesOnlyForAnAnswerStartingWithY)
{
    // The first character decides, in either case, and is not searched for behind blanks: " y" and
    // a tab before "y" mean no. An empty line and the end of the input mean no as well.
    const struct {
        std::string answer;
        bool confirmed;
    } cases[] = {
        {"y\n", true},
        {"Y\n", true},
        {"yes\n", true},
        {"Yes please\n", true},
        {std::string(300, 'y') + "\n", true},
        {"n\n", false},
        {"N\n", false},
        {"\n", false},
        {"1\n", false},
        {" y\n", false},
        {"\ty\n", false},
        {"no\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Left empty, since the confirmation works with the console and the input alone.
        Inventory inventory;
        ScriptedLibrary library;
        CapturedConsole console;
        // The extra line shows how much is consumed. One answer takes one whole line, even one of
        // 300 characters, and leaves "rest" for the next prompt. The empty answer gets no extra
        // line, because it stands for the end of the input.
        TypedInput input(c.answer + (c.answer.empty() ? "" : "rest\n"));
        Session session{inventory, library.Entries(), console.Writer(), input.Stream()};
        EXPECT_EQ(ConfirmUpdate(session), c.confirmed) << c.answer;
        EXPECT_EQ(console.Text(), "Type \"Y\" to update firmware, \"N\" (or other key) to cancel:") << c.answer;
        EXPECT_EQ(input.Rest(), c.answer.empty() ? "" : "rest\n") << c.answer;
        EXPECT_TRUE(library.received.empty()) << c.answer;
    }
}

struct DownloadCase {
    const char* what;
    DeviceAddress address;
    const char* imageFile;
    Script script;
    std::string output;
    // The status of the step that ended the download, or 0. Failures of readiness and of closing
    // do not show up in it.
    StatusCode status;
    std::vector<std::string> calls;
    std::string downloaded;
};

TEST(DownloadFirmware, ReportAndCalls)
{
    const Script asScripted = [](ScriptedLibrary&) {};
    // The expected reports are built up step by step, so a case that fails appends to the text of
    // the steps that succeeded before it.
    const std::string toDisk1 = "Targeting to device (A:C:T): 0:1:5\n\n";
    const std::string accessed = toDisk1 + "Accessing adapter 0 ... done.\n"
                                           "FIBER initiator 7 running zqfcarr by Brantix.\n\n";
    const std::string ready = accessed + "Device readiness: 3 (error 0/0h)\n";
    // Closing comes last and belongs to each attempt; the failing cases below leave out calls
    // between the first and this one.
    const std::vector<std::string> allCalls{"getAdapterDetails(0)", "driveReadiness(0,1,5)",
                                            "firmwareDownload(0,1,5,12,0)", "closeAdapter(0)"};
    // A step that fails in the library leaves its line without "done.", whereas an unreadable
    // image file gets a message of its own. An empty image is no failure: the download is still
    // called, with length 0.
    const DownloadCase cases[] = {
        {"downloaded", {0, 1, 5}, "FW0002.BIN", asScripted, kDownloadToDisk1, 0, allCalls, kImage},
        {"a failing close changes nothing",
         {0, 1, 5},
         "FW0002.BIN",
         [](ScriptedLibrary& s) { s.closeStatus = ERROR_BAD_DEVICE; },
         kDownloadToDisk1,
         0,
         allCalls,
         kImage},
        {"no adapter details",
         {0, 1, 5},
         "FW0002.BIN",
         [](ScriptedLibrary& s) { s.adapterDetailsStatus = ERROR_BAD_DEVICE; },
         toDisk1 + "Accessing adapter 0 ... ",
         ERROR_BAD_DEVICE,
         {"getAdapterDetails(0)", "closeAdapter(0)"},
         ""},
        {"a failing readiness is shown and passed by",
         {0, 1, 5},
         "FW0002.BIN",
         [](ScriptedLibrary& s) {
             // The report gives the error twice, in decimal and in hexadecimal: 1004001 is F51E1h.
             s.readiness = 0;
             s.readinessStatus = SCSI_ERR_NO_CAPABILITY;
         },
         accessed + "Device readiness: 0 (error 1004001/F51E1h)\n"
                    "Reading firmware file 'FW0002.BIN' ... done.\n"
                    "Downloading image to device ... done.\n",
         0,
         allCalls,
         kImage},
        {"no image file",
         {0, 1, 5},
         "MISSING.BIN",
         asScripted,
         ready + "Reading firmware file 'MISSING.BIN' ... Error reading firmware file 'MISSING.BIN' \n",
         2,
         {"getAdapterDetails(0)", "driveReadiness(0,1,5)", "closeAdapter(0)"},
         ""},
        {"the download fails",
         {0, 1, 5},
         "FW0002.BIN",
         [](ScriptedLibrary& s) { s.downloadStatus = 2; },
         ready + "Reading firmware file 'FW0002.BIN' ... done.\nDownloading image to device ... ",
         2,
         allCalls,
         kImage},
        {"an empty image",
         {0, 1, 5},
         "EMPTY.BIN",
         asScripted,
         ready + "Reading firmware file 'EMPTY.BIN' ... done.\nDownloading image to device ... done.\n",
         0,
         {"getAdapterDetails(0)", "driveReadiness(0,1,5)", "firmwareDownload(0,1,5,0,0)", "closeAdapter(0)"},
         ""},
        {"another adapter",
         {1, 2, 15},
         "FW0003.BIN",
         asScripted,
         "Targeting to device (A:C:T): 1:2:15\n\n"
         "Accessing adapter 1 ... done.\n"
         "SCSI initiator 255 running zqport by ZQ.\n\n"
         "Device readiness: 3 (error 0/0h)\n"
         "Reading firmware file 'FW0003.BIN' ... done.\n"
         "Downloading image to device ... done.\n",
         0,
         {"getAdapterDetails(1)", "driveReadiness(1,2,15)", "firmwareDownload(1,2,15,1,0)", "closeAdapter(1)"},
         "3"},
    };
    for (const DownloadCase& c : cases) {
        LoopBench bench;
        c.script(bench.library);
        CapturedConsole console;
        // No answers are provided because the confirmation is a separate step, taken by
        // ConfirmUpdate.
        TypedInput input("");
        Session session{bench.inventory, bench.library.Entries(), console.Writer(), input.Stream()};
        // The address is used as given and needs no matching device record: 1:2:15 is not among
        // the disks of the bench, yet its download succeeds.
        EXPECT_EQ(DownloadFirmware(session, c.address, c.imageFile), c.status) << c.what;
        EXPECT_EQ(console.Text(), c.output) << c.what;
        EXPECT_EQ(bench.library.received, c.calls) << c.what;
        // The failing download still expects the whole image here, since the library received it
        // before it returned its status.
        EXPECT_EQ(bench.library.downloadedImage, c.downloaded) << c.what;
        // Matters most for the empty image, where a buffer without bytes could easily yield a null
        // pointer; the library must be given a real one even for length 0.
        EXPECT_FALSE(bench.library.downloadedNullImage) << c.what;
    }
}

} // namespace
} // namespace ombrelix
