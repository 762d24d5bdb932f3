// The three inventory screens, compared whole: column widths, cuts, padding,
// the texts for codes, and what is left out when the library cannot answer.
#include "tool/Screens.h"
#include "ScriptedLibrary.h"
#include "ToolFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ombrelix {
namespace {

using namespace test;

// The headings are the whole output for an empty inventory and the start of it otherwise, so the
// tests compare them alone or with rows appended.
const char* const kAdapterHeadings = "\nThe following storage adapters were detected on this system:\n"
                                     "  PORT CLASS  ---NAME--- ---PRODUCT---\n";
const char* const kDeviceHeadings = "\nThe following storage devices were detected on this system:\n"
                                    "#    A C ID -CLASS- MFG- ---PRODUCT ID--- -MB-- SERIAL NO--- F/W- UPGRADE INFO\n";
const char* const kLogicalDriveHeadings = "\nThe following logical drives were detected on this system:\n"
                                          "A C T  RAID INFO   -MB--   PHYSICAL DISKS\n";

// What a screen drawn from the inventory shows.
std::string Shown(void (*show)(const Inventory&, ConsoleWriter&), const Inventory& inventory)
{
    // Each call gets its own console, so the text holds this one screen and nothing from an
    // earlier call.
    CapturedConsole console;
    show(inventory, console.Writer());
    return console.Text();
}

TEST(ShowAdapters, OneRowPerAdapter)
{
    Inventory inventory;
    test::FillInventory(inventory, {}, {});
    EXPECT_EQ(Shown(ShowAdapters, inventory), kAdapterHeadings);

    test::FillInventory(inventory,
                        {AdapterRecord(0, ADAPTER_CLASS_FIBER, "zqfcarr", "Brantix", "Brantix FC Array Controller"),
                         AdapterRecord(1, ADAPTER_CLASS_AMI, "zqraid", "Quorvel", "Quorvel 428"),
                         AdapterRecord(2, 9, "averylongdrivername", "???", "")},
                        {});
    // The class is right-aligned in five characters, which cuts "UNKNOWN" to "UNKNO" for class 9.
    // The name is padded or cut to 10 characters and the product to 13, so "Brantix FC Array
    // Controller" ends at "Brantix FC Ar". An empty product still fills its column with blanks.
    EXPECT_EQ(Shown(ShowAdapters, inventory), std::string(kAdapterHeadings) +
                                                  "   0 - FIBER  zqfcarr    Brantix FC Ar\n"
                                                  "   1 -   AMI  zqraid     Quorvel 428  \n"
                                                  "   2 - UNKNO  averylongd              \n");
}

// The identity strings are 24 characters long, eight for the vendor and sixteen for the product.
// Their blanks matter: a shorter vendor padding would shift the product out of its place.
TEST(ShowDevices, OneRowPerDeviceWithItsUpgradeState)
{
    Inventory inventory;
    test::FillInventory(inventory, {}, {});
    EXPECT_EQ(Shown(ShowDevices, inventory), kDeviceHeadings);

    std::vector<DeviceRecord> devices{
        DeviceRecordAt(0, 0, 0, "DISKCO  DK318404LC      ", "0001"),
        DeviceRecordAt(0, 1, 12, "diskco  DK32EJ14        ", "0002"),
        DeviceRecordAt(1, 0, 5, "OPTIVUE CDR-5200 DRIVE  ", "1.0 "),
        DeviceRecordAt(1, 2, 15, "ZQ      ARRAY LUN 0     ", "R2  "),
        DeviceRecordAt(2, 0, 3, "DISKCO  DK318404LC      ", "0001"),
        DeviceRecordAt(2, 0, 4, "DISKCO  DK318404LC      ", "0001"),
    };
    // Types 12 and 0x1F have no name and bring the parenthesised numbers into the class column.
    const std::uint8_t types[] = {0, 0, 5, 12, 0x1F, 8};
    // The sizes cover both sides of the five-digit column: 1 is padded to 00001, while 140000 and
    // 0xFFFFFFFF need more digits and widen their rows instead of being cut.
    const std::uint32_t sizes[] = {17366, 140000, 0, 0xFFFFFFFF, 1, 0};
    for (std::size_t i = 0; i < devices.size(); ++i) {
        devices[i].deviceType = types[i];
        devices[i].sizeMB = sizes[i];
    }
    // This serial number has 16 characters and the column 12, so the row shows "3BT1ABCD0000". The
    // next one has 10 and is padded.
    test::SetText(devices[0].serialNumber, "3BT1ABCD00007012");
    test::SetText(devices[1].serialNumber, "0123456789");
    test::FillInventory(inventory, {}, devices);
    // Each state from 0 to 5 occurs once, in an order other than that of the rows, so a screen
    // that mixed up row and state would be noticed.
    const std::uint32_t states[] = {2, 4, 1, 0, 3, 5};
    for (std::uint32_t i = 0; i < 6; ++i) test::SetUpgrade(inventory, i, states[i]);

    // Rows are numbered from 1, while devices are indexed from 0. Of the vendor only the first
    // four characters appear, in the case they were given: "DISKCO" and "diskco" become "DISK" and
    // "disk". The two blank columns of row 4 keep their width, so the revision and the "-" stay in
    // line after the wide size.
    EXPECT_EQ(Shown(ShowDevices, inventory),
              std::string(kDeviceHeadings) +
                  "1  - 0 0  0 DISK    DISK DK318404LC       17366 3BT1ABCD0000 0001 UPDATE AVAILABLE\n"
                  "2  - 0 1 12 DISK    disk DK32EJ14         140000 0123456789   0002 FIRMWARE UP-TO-DATE\n"
                  "3  - 1 0  5 CD-ROM  OPTI CDR-5200 DRIVE   00000              1.0  NONE\n"
                  "4  - 1 2 15 (12)    ZQ   ARRAY LUN 0      4294967295              R2   -\n"
                  "5  - 2 0  3 (31)    DISK DK318404LC       00001              0001 FIRMWARE UPDATED\n"
                  "6  - 2 0  4 CHANGER DISK DK318404LC       00000              0001 UPDATED FAILED\n");
}

// One scripted library and what the screen must make of it: the text printed and the calls made to
// get it.
struct LogicalDriveScreenCase {
    const char* what;
    StatusCode countStatus;
    std::vector<LogicalDriveInfo> drives;
    std::uint32_t failingIndex; // a record the library cannot give; beyond the list for none
    std::string expected;
    std::vector<std::string> calls;
};

// This screen takes the library's entry points and not an inventory, so the calls it makes are
// checked along with its text. A failure adds no message: the output just ends where the failure
// happened.
TEST(ShowLogicalDrives, AskedAfreshAndCutShortSilently)
{
    // The last argument is divided by 2048 for the size column and rounded down: 4194304 gives
    // 02048, 2047 gives 00000, 2048 gives 00001 and 0xFFFFFFFF gives 2097151. States 7 and
    // 0xFFFFFFFF are outside the table and read "Unknown"; the level SCSI_RAID_LEVEL_NONE reads
    // "--".
    const std::vector<LogicalDriveInfo> drives{
        LogicalDrive(0, 0, 1, {{0, 1}, {0, 2}, {1, 3}}, 5, LOGICAL_DRIVE_ONLINE, 4194304),
        LogicalDrive(1, 2, 0, {{2, 0}}, SCSI_RAID_LEVEL_NONE, 7, 2047),
        LogicalDrive(1, 0, 3, {{0, 8}, {0, 9}}, 10, LOGICAL_DRIVE_DEGRADED, 0xFFFFFFFF),
        LogicalDrive(0, 0, 2, {{0, 0}}, 1, 0xFFFFFFFF, 2048),
    };
    // A failed count suppresses even the headings, whereas a count of zero leaves them. In the
    // last case record 1 fails, so records 2 and 3 are not asked for although the library could
    // give them.
    const LogicalDriveScreenCase cases[] = {
        {"count unavailable: nothing at all", ERROR_BAD_DEVICE, drives, 99, "", {"countLogicalDrives()"}},
        {"no logical drives: the headings alone", 0, {}, 99, kLogicalDriveHeadings, {"countLogicalDrives()"}},
        {"every drive with its members",
         0,
         drives,
         99,
         std::string(kLogicalDriveHeadings) + "0 0 1  05/  Online 02048 - [0:1] [0:2] [1:3]\n"
                                              "1 2 0  --/ Unknown 00000 - [2:0]\n"
                                              "1 0 3  10/Degraded 2097151 - [0:8] [0:9]\n"
                                              "0 0 2  01/ Unknown 00001 - [0:0]\n",
         {"countLogicalDrives()", "getLogDriveInfo(0)", "getLogDriveInfo(1)", "getLogDriveInfo(2)",
          "getLogDriveInfo(3)"}},
        {"the listing ends at a record that cannot be read",
         0,
         drives,
         1,
         std::string(kLogicalDriveHeadings) + "0 0 1  05/  Online 02048 - [0:1] [0:2] [1:3]\n",
         {"countLogicalDrives()", "getLogDriveInfo(0)", "getLogDriveInfo(1)"}},
    };
    for (const LogicalDriveScreenCase& c : cases) {
        // The library lives for one pass of the loop, because its constructor expects that no
        // other one is alive.
        ScriptedLibrary library;
        library.countLogicalDrivesStatus = c.countStatus;
        library.logicalDrives = c.drives;
        library.logicalDriveFailures[c.failingIndex] = SCSI_ERR_NOT_IN_CONFIG;
        CapturedConsole console;
        ShowLogicalDrives(library.Entries(), console.Writer());
        EXPECT_EQ(console.Text(), c.expected) << c.what;
        // Comparing the whole list checks the order of the calls and also that no further call was
        // made.
        EXPECT_EQ(library.received, c.calls) << c.what;
    }
}

// A record has room for 64 members, so a larger memberCount must not lead the screen past the end
// of the array.
TEST(ShowLogicalDrives, AtMostTheMembersARecordHolds)
{
    ScriptedLibrary library;
    LogicalDriveInfo drive = LogicalDrive(0, 0, 0, {});
    // The first field is the number after the colon and the second the one before it: k = 2 is
    // shown as [1:2].
    for (std::uint8_t k = 0; k < 64; ++k) drive.members[k] = MemberAddress{k, 1, 0};
    drive.memberCount = 70;
    library.logicalDrives = {drive};
    CapturedConsole console;
    ShowLogicalDrives(library.Entries(), console.Writer());
    const std::string text = console.Text();
    // Drops the headings to leave the single row. substr throws if the text is shorter than the
    // headings, which also fails the test.
    const std::string row = text.substr(std::string(kLogicalDriveHeadings).size());
    EXPECT_TRUE(row.starts_with("0 0 0  05/  Online 00000 - [1:0] [1:1] [1:2]")) << row;
    EXPECT_TRUE(row.ends_with(" [1:62] [1:63]\n")) << row;
    // The checks of start and end leave the middle open; the count shows that no member is missing
    // or repeated there.
    EXPECT_EQ(std::count(row.begin(), row.end(), '['), 64) << row;
}

} // namespace
} // namespace ombrelix
