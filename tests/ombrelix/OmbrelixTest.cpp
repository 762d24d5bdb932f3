// The tool as a user runs it on the lab machine: the screens, each refusal,
// the update of the array's spare disk, the switch that allows every adapter,
// the exit status, and what reached the disks.
#include "ToolRun.h"
#include "sim/Bytes.h"
#include "support/InOrder.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ombrelix::test {
namespace {

using veldrane::testing::ExpectInOrder;

// Must stay above kLab, which is built from it when the file's globals are initialised in order.
const std::string kExamples = VELDRANE_EXAMPLES_DIR;
const std::string kLab = kExamples + "/lab.json";

// Read in binary, so that no line-end translation changes the bytes the checksums are taken over.
// A file that cannot be opened gives an empty string, not an error.
std::string ExampleFile(const std::string& name)
{
    std::ifstream file(kExamples + "/firmware/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The working directory of the demo: the catalog and the images it names.
void LayOutCatalog(const WorkingDirectory& directory)
{
    // The tool looks for these in its working directory, so they must be written before RunTool is
    // called.
    for (const char* name : {"CATALOG.DAT", "ST318404-B002.bin", "DDYS-T36950N-S96H.bin"}) {
        directory.Write(name, ExampleFile(name));
    }
}

std::string Crc32Text(const std::string& bytes)
{
    // Eight hex digits and the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%08X",
                  veldrane::sim::Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return text;
}

// Keeps the order of the lines, so the result can be compared with a sequence of requests.
std::vector<std::string> LinesWith(const std::vector<std::string>& lines, const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
}

// The three tables in full, as they stand before any update. The number in the first column is
// what the tests type, and A, C and ID give the disk's place: disk 12 is 2:1:2. In the last table
// a logical drive lists its members as [channel:target], which shows why disk 10 ([1:0] of adapter
// 2) is in use and disk 12 is not. A change to the lab machine has to be repeated here.
const char* const kScreens = "\nThe following storage adapters were detected on this system:\n"
                             "  PORT CLASS  ---NAME--- ---PRODUCT---\n"
                             "   0 -  SCSI  aic78xx    aic78xx      \n"
                             "   1 -   IDE  atapi      atapi        \n"
                             "   2 - FIBER  vestak     Brantix MX   \n"
                             "   3 -   AMI  mraid35x   Quorvel 1600 \n"
                             "   4 - MYLEX  dac960nt   dac960nt     \n"
                             "\nThe following storage devices were detected on this system:\n"
                             "#    A C ID -CLASS- MFG- ---PRODUCT ID--- -MB-- SERIAL NO--- F/W- UPGRADE INFO\n"
                             "1  - 0 0  0 DISK    SEAG ST39102LW        08683 LJ123456     0004 NONE\n"
                             "2  - 0 0  1 DISK    IBM  DDYS-T18350N     17501 4FJ0A123     S96H NONE\n"
                             "3  - 0 0  2 DISK    SEAG ST318404LW       17501 3FC0A456     B001 UPDATE AVAILABLE\n"
                             "4  - 0 0  4 CD-ROM  PLEX CD-ROM PX-40TS   00000              1.01 NONE\n"
                             "5  - 0 0  5 TAPE    HP   C1537A           00000              L708 NONE\n"
                             "6  - 1 0  0 DISK    WDC  WD200BB-00AUA1   19092 WD-WMA6Y1234 18.2 NONE\n"
                             "7  - 2 0  0 DISK    IBM  DDYS-T36950N     35003 4FJ1C001     S96H FIRMWARE UP-TO-DATE\n"
                             "8  - 2 0  1 DISK    IBM  DDYS-T36950N     35003 4FJ1C002     S96H FIRMWARE UP-TO-DATE\n"
                             "9  - 2 0  2 DISK    IBM  DDYS-T36950N     35003 4FJ1C003     S96H FIRMWARE UP-TO-DATE\n"
                             "10 - 2 1  0 DISK    SEAG ST318404LW       17501 3FC1B200     B001 UPDATE AVAILABLE\n"
                             "11 - 2 1  1 DISK    SEAG ST318404LW       17501 3FC1B201     B001 UPDATE AVAILABLE\n"
                             "12 - 2 1  2 DISK    SEAG ST318404LW       17501 3FC1B202     B001 UPDATE AVAILABLE\n"
                             "13 - 3 0  0 DISK    HALV HF3600-LV        34732 HV00C301     A001 NONE\n"
                             "14 - 3 0  1 DISK    HALV HF3600-LV        34732 HV00C302     A001 NONE\n"
                             "15 - 3 0  2 DISK    HALV HF3600-LV        34732 HV00C303     A001 NONE\n"
                             "16 - 3 1  0 DISK    HALV HF3600-LV        34732 HV01C304     A001 NONE\n"
                             "17 - 3 1  1 DISK    HALV HF3600-LV        34732 HV01C305     A001 NONE\n"
                             "18 - 3 1  3 DISK    SEAG ST318404LW       17501 3FC1C306     B001 UPDATE AVAILABLE\n"
                             "19 - 4 0  0 DISK    HALV HF3600-W         34732 HV00M101     A001 NONE\n"
                             "20 - 4 0  1 DISK    HALV HF3600-W         34732 HV00M102     A001 NONE\n"
                             "21 - 4 1  2 DISK    SEAG ST318404LW       17501 3FC1M203     B001 UPDATE AVAILABLE\n"
                             "\nThe following logical drives were detected on this system:\n"
                             "A C T  RAID INFO   -MB--   PHYSICAL DISKS\n"
                             "2 0 0  05/  Online 70007 - [0:0] [0:1] [0:2]\n"
                             "2 0 1  01/  Online 17501 - [1:0] [1:1]\n"
                             "3 0 0  05/  Online 69465 - [0:0] [0:1] [1:0]\n"
                             "3 0 1  01/Degraded 17501 - [0:2] [1:3]\n"
                             "4 0 0  --/  Online 00000 - [0:0]\n";

// The range 1-21 follows the number of rows in the device table of kScreens.
const char* const kPrompt = "\nType the number of disk drive (1-21) that should be updated.\n"
                            "To exit, type 0 (zero), x, or q: ";

// The refusal of a disk in use, naming the tool that takes its logical drive
// offline. Appended piece by piece: GCC 12's optimiser misreads a replace or
// a "text" + text here as an overlapping copy.
std::string InUse(const std::string& toolName)
{
    std::string text = "\nThis disk is in use - it's state is either online, degraded or rebuild.\n"
                       "Please use the ";
    text += toolName;
    text += " tool to take the logical drive offline.\n"
            "Then, restart this tool to update the firmware.\n";
    return text;
}

// Printed when the user leaves, after the last prompt.
const char* const kReminder = "If any logical drives were taken off-line to upgrade firmware,\n"
                              "be sure to put them on-line now.\n";

// One session walks through the outcomes in turn. Disk 3 is refused for its adapter, 10 as an
// array member and 1 for want of an update; then 12 is confirmed with y and updated, and refused
// when it is chosen again. The screens come back after each answer, so the expected pieces repeat
// them between the messages.
TEST(Ombrelix, DemoRoundRefusesEachKindOfDiskAndUpdatesTheArraySpare)
{
    WorkingDirectory directory;
    LayOutCatalog(directory);
    // A plain SCSI disk, an array member, a disk without an update, the
    // spare, and the spare again after its update.
    const ToolRun run = RunTool({}, "3\n10\n1\n12\ny\n12\nq\n", kLab);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // After the update kScreens no longer matches as a whole, because row 12 now ends differently.
    // From there on the test looks for this row instead, once after the update and once after the
    // second refusal.
    const std::string updatedRow =
        "12 - 2 1  2 DISK    SEAG ST318404LW       17501 3FC1B202     B001 FIRMWARE UPDATED\n";
    ExpectInOrder(run.output,
                  {"ZQ Brantix FW Upgrade Tool Version: 1.0\n", kScreens, kPrompt,
                   "\nFirmware update on this adapter is not supported\n", kScreens, kPrompt,
                   InUse("Brantix Assistant"), kScreens, kPrompt, "\nFirmware update is not available for this disk\n",
                   kScreens, kPrompt,
                   "\nDrive state is OK for downloading firmware image\n"
                   "Do you really want to update this drive firmware?\n"
                   "  Adapter = 2  Channel = 1  Target = 2 \n"
                   "  Existing disk firmware version: [B001] \n"
                   "  Proposed disk firmware version: [B002] \n"
                   "Type \"Y\" to update firmware, \"N\" (or other key) to cancel:"
                   "Targeting to device (A:C:T): 2:1:2\n\n"
                   "Accessing adapter 2 ... done.\n"
                   "FIBER initiator 7 running vestak by Mylex.\n\n"
                   "Device readiness: 3 (error 0/0h)\n"
                   "Reading firmware file 'ST318404-B002.bin' ... done.\n"
                   "Downloading image to device ... done.\n",
                   updatedRow, kPrompt, "\nFirmware update is not available for this disk\n", updatedRow, kPrompt});
    const std::string tail = std::string(kPrompt) + kReminder;
    // Without this a shorter output would make the unsigned subtraction below wrap around, and
    // substr would throw instead of giving a readable failure.
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail) << "the run ends with the reminder";
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the text. The rest of that line is left unchecked.
    EXPECT_EQ(run.output.rfind("Running from '", 0), 0u) << run.output.substr(0, 80);

    // The image reached the spare (channel 1, target 2 of the array, whose
    // vendor command carries WRITE BUFFER mode 7) whole, in two pieces of
    // the data area's size and the rest, each exactly the file's bytes.
    const std::string image = ExampleFile("ST318404-B002.bin");
    // Stops here if the example image is missing or was changed, since the split below is worked
    // out for this size: 40960 is 32768 and 8192.
    ASSERT_EQ(image.size(), 40960u);
    // The pieces in hex are 8000h and 2000h bytes long. The checksum of each is computed from the
    // example file itself, the first over bytes 0 to 32767 and the second over the remaining 8192,
    // so a piece that is shifted, repeated or damaged does not match.
    const std::vector<std::string> expected = {
        "control path=\"\\\\.\\PhysicalDrive4\" code=0x4D004 "
        "cdb=[21 07 3B 12 00 00 00 80 00 00 00 00 00 80 00 00] direction=out transfer=32768 data-crc32=" +
            Crc32Text(image.substr(0, 32768)) + " result=0",
        "control path=\"\\\\.\\PhysicalDrive4\" code=0x4D004 "
        "cdb=[21 07 3B 12 00 00 80 20 00 00 00 00 00 20 00 00] direction=out transfer=8192 data-crc32=" +
            Crc32Text(image.substr(32768)) + " result=0",
    };
    // The filter picks the download commands out of the whole log by two of their command bytes.
    // Comparing complete lists also catches a third piece, a wrong order or a wrong target.
    EXPECT_EQ(LinesWith(run.requests, " 3B 12 "), expected);
}

// Command line arguments and whether they should lift the limit on adapters.
struct SwitchCase {
    std::vector<std::string> arguments;
    bool allowsEveryAdapter;
};

TEST(Ombrelix, OnlyAFirstArgumentStartingWithMinusAAllowsEveryAdapter)
{
    // Letter case and anything after the letter do not matter, as "-A" and "-ax" show. A slash, a
    // lone minus, or the switch in second place leaves the limit on.
    const SwitchCase cases[] = {
        {{"-A"}, true}, {{"-ax"}, true}, {{}, false}, {{"/A"}, false}, {{"x", "-A"}, false}, {{"-"}, false},
    };
    // One directory serves all the cases, as each of them ends in a refusal and leaves the catalog
    // and images as they were.
    WorkingDirectory directory;
    LayOutCatalog(directory);
    for (const SwitchCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        // Names the case in any failure below. The trace ends with the loop's pass, so it does not
        // spill into the next case.
        SCOPED_TRACE("arguments: " + shown);
        // The SCSI disk with an update: refused by adapter, or else as in use,
        // since a plain adapter reports every disk online.
        const ToolRun run = RunTool(c.arguments, "3\nq\n", kLab);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // Both outcomes are refusals, and the text tells which check was reached: the in-use
        // message can appear only once the adapter check has let the disk through. "NONE" stands
        // where a RAID adapter would have the name of its array tool.
        const std::string expected =
            c.allowsEveryAdapter ? InUse("NONE") : std::string("\nFirmware update on this adapter is not supported\n");
        ExpectInOrder(run.output, {kPrompt, expected, kPrompt});
    }
}

// Shows that the switch lifts the adapter check alone and not the check on the disk's state. Both
// disks are marked UPDATE AVAILABLE in kScreens, so the missing update cannot be what refuses
// them.
TEST(Ombrelix, WithEveryAdapterAllowedRaidControllerDisksInUseAreRefusedWithTheirArrayTool)
{
    WorkingDirectory directory;
    LayOutCatalog(directory);
    // Disk 18 belongs to the AMI controller's degraded mirror; disk 21 sits
    // behind the Mylex controller, whose plain configuration reports every
    // disk online.
    const ToolRun run = RunTool({"-A"}, "18\n21\nq\n", kLab);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The tool named in the message follows the adapter of the chosen disk: adapter 3 for disk 18,
    // adapter 4 for disk 21.
    ExpectInOrder(run.output, {kScreens, kPrompt, InUse("Quorvel Assistant"), kScreens, kPrompt, InUse("Zelmora"),
                               kScreens, kPrompt, kReminder});
    // Wider than the " 3B 12 " used for the successful download, so a command with another byte
    // after 3B would be noticed as well.
    EXPECT_TRUE(LinesWith(run.requests, " 3B ").empty()) << "nothing is downloaded";
}

// The input stops after the disk number. The open question then counts as cancelled, the screens
// are shown again, and the next prompt, again without input, counts as leaving, with status 0.
TEST(Ombrelix, EndOfInputAnswersNoAndLeaves)
{
    WorkingDirectory directory;
    LayOutCatalog(directory);
    const ToolRun run = RunTool({}, "12\n", kLab);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The unchanged kScreens after the question also shows that disk 12 was not marked as updated.
    ExpectInOrder(run.output,
                  {"Type \"Y\" to update firmware, \"N\" (or other key) to cancel:", kScreens, kPrompt, kReminder});
    EXPECT_EQ(run.output.find("Targeting to device"), std::string::npos) << "nothing is downloaded";
    EXPECT_TRUE(LinesWith(run.requests, " 3B ").empty());
    // Gives the check above its meaning: a log that was never written would hold no download
    // either.
    EXPECT_FALSE(run.requests.empty()) << "the machine's request log is written";
}

TEST(Ombrelix, TheStatusThatEndsTheToolIsItsExitCode)
{
    // The order of the two runs matters: the first needs the directory still empty, the second
    // needs the catalog in place so that only the host description can fail.
    WorkingDirectory directory;
    // No catalog in the working directory: the host's "file not found".
    const ToolRun missingCatalog = RunTool({}, "", kLab);
    EXPECT_EQ(missingCatalog.exitCode, 2);
    // The catalog's failure is reported with the file's name and then with the status, the same
    // number that becomes the exit code.
    ExpectInOrder(missingCatalog.output, {"ZQ Brantix FW Upgrade Tool Version: 1.0\n"
                                          "error: 2  reading <CATALOG.DAT>\n"
                                          "termination status: 2\n"});
    EXPECT_EQ(missingCatalog.output.find("storage adapters"), std::string::npos) << "no screen";

    // A host description that cannot be read: the library answers every call
    // with 13 (invalid data), the first being the count of units.
    LayOutCatalog(directory);
    // The path names no file among the examples, so the run starts without a usable machine.
    const ToolRun refusedHost = RunTool({}, "", kExamples + "/no-such-machine.json");
    EXPECT_EQ(refusedHost.exitCode, 13);
    // Skips whatever is printed before the banner and compares the rest exactly, so the status
    // line must follow the banner directly and end the output. If the banner is missing, substr
    // throws and the test fails.
    EXPECT_EQ(refusedHost.output.substr(refusedHost.output.find("ZQ Brantix")),
              "ZQ Brantix FW Upgrade Tool Version: 1.0\ntermination status: 13\n");
}

} // namespace
} // namespace ombrelix::test
