// Catalog matching, the checks on a picked disk with their messages, and
// logical drive membership as the library reports it.
#include "tool/Eligibility.h"
#include "ScriptedLibrary.h"
#include "ToolFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrelix {
namespace {

using namespace test;

struct EntryTexts {
    const char* vendor;
    const char* product;
    const char* currentRevision;
    const char* newRevision;
    const char* imageFile;
};

// Fills the catalog directly instead of from a file, so the texts reach MatchCatalog as written.
// Reading a record line can replace a short current revision with the end of the product, which
// would spoil the cases that need a short one.
void FillCatalog(Catalog& catalog, const std::vector<EntryTexts>& entries)
{
    catalog.count = static_cast<std::uint32_t>(entries.size());
    catalog.entries = std::make_unique<CatalogEntry[]>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CatalogEntry& entry = catalog.entries[i];
        test::SetText(entry.vendor, entries[i].vendor);
        test::SetText(entry.product, entries[i].product);
        test::SetText(entry.currentRevision, entries[i].currentRevision);
        test::SetText(entry.newRevision, entries[i].newRevision);
        test::SetText(entry.imageFile, entries[i].imageFile);
    }
}

struct MatchCase {
    const char* what;
    std::vector<EntryTexts> entries;
    // 24 characters: the vendor padded with blanks to 8, then the product padded to 16.
    const char* inquiryId;
    const char* revision;
    std::uint32_t state;
    // This and the proposed revision are expected to be empty unless the state is
    // kUpdateAvailable.
    std::string imageFile;
    std::string proposedRevision;
};

TEST(MatchCatalog, FirstFittingEntryDecides)
{
    const EntryTexts example{"DISKCO", "DK318404LC", "0001", "0002", "FW0002.BIN"};
    const char* const disk = "DISKCO  DK318404LC      ";
    // An entry fits when its texts begin the device's: DISK and DK3184 fit, while DISKCOX fails at
    // its seventh character, where the device has a blank. The current revision is tried before
    // the new one: with 00 and 0001, a disk at 0001 fits both and is offered the update. An empty
    // text begins every other, so an empty new revision makes a disk at 0003 up to date.
    const MatchCase cases[] = {
        {"the revision the image replaces", {example}, disk, "0001", kUpdateAvailable, "FW0002.BIN", "0002"},
        {"vendor and product ignore case",
         {example},
         "diskco  dk318404lc      ",
         "0001",
         kUpdateAvailable,
         "FW0002.BIN",
         "0002"},
        {"the revision the image carries", {example}, disk, "0002", kUpToDate, "", ""},
        {"another revision", {example}, disk, "0003", kNoUpdate, "", ""},
        {"another vendor", {{"DISKCX", "DK318404LC", "0001", "0002", "F.BIN"}}, disk, "0001", kNoUpdate, "", ""},
        {"a vendor longer than the device's", {{"DISKCOX", "", "", "", "F.BIN"}}, disk, "0001", kNoUpdate, "", ""},
        {"the product is compared from the ninth character",
         {{"", "DISKCO", "", "", "F.BIN"}},
         disk,
         "0001",
         kNoUpdate,
         "",
         ""},
        {"the start of the product is enough",
         {{"DISK", "DK3184", "00", "0002", "F.BIN"}},
         disk,
         "0001",
         kUpdateAvailable,
         "F.BIN",
         "0002"},
        {"an entry of empty texts fits every device",
         {{"", "", "", "0009", "ANY.BIN"}},
         disk,
         "0003",
         kUpdateAvailable,
         "ANY.BIN",
         "0009"},
        {"an empty new revision fits every revision",
         {{"DISKCO", "DK318404LC", "0001", "", "F.BIN"}},
         disk,
         "0003",
         kUpToDate,
         "",
         ""},
        {"a revision that starts with both is offered the update",
         {{"DISKCO", "DK318404LC", "00", "0001", "F.BIN"}},
         disk,
         "0001",
         kUpdateAvailable,
         "F.BIN",
         "0001"},
        {"the earlier of two fitting entries wins",
         {{"DISKCO", "DK318404LC", "0005", "0001", "A.BIN"}, example},
         disk,
         "0001",
         kUpToDate,
         "",
         ""},
        {"the earlier of two updates wins",
         {example, {"DISKCO", "DK318404LC", "0001", "0003", "B.BIN"}},
         disk,
         "0001",
         kUpdateAvailable,
         "FW0002.BIN",
         "0002"},
        {"an entry that does not fit is passed by",
         {{"OTHER", "DK318404LC", "0001", "0007", "A.BIN"}, example},
         disk,
         "0001",
         kUpdateAvailable,
         "FW0002.BIN",
         "0002"},
        {"an empty catalog compares nothing", {}, disk, "0001", kNotCompared, "", ""},
    };
    for (const MatchCase& c : cases) {
        Inventory inventory;
        test::FillInventory(inventory, {}, {DeviceRecordAt(0, 0, 0, c.inquiryId, c.revision)});
        FillCatalog(inventory.catalog, c.entries);
        // The entry that decides ends the search: one going from 0005 to 0001 makes a disk at 0001
        // up to date, although the example entry behind it would offer an update.
        MatchCatalog(inventory);
        const UpgradeRecord& upgrade = inventory.upgrades[0];
        EXPECT_EQ(upgrade.state, c.state) << c.what;
        EXPECT_EQ(std::string(upgrade.imageFile), c.imageFile) << c.what;
        EXPECT_EQ(std::string(upgrade.proposedRevision), c.proposedRevision) << c.what;
    }
}

TEST(MatchCatalog, EveryDeviceGetsItsOwnState)
{
    Inventory inventory;
    // The first device's revision 0001 is the one the DISKCO entry replaces, but its vendor and
    // product fit only the OPTIVUE entry, which replaces 1.00, so it gets no update. The second
    // takes DeviceRecordAt's defaults, which must fit the DISKCO entry at revision 0001 for the
    // expectations below to hold.
    std::vector<DeviceRecord> devices{DeviceRecordAt(0, 0, 1, "OPTIVUE CDR-5200        ", "0001"),
                                      DeviceRecordAt(0, 0, 2),
                                      DeviceRecordAt(0, 0, 3, "DISKCO  DK318404LC      ", "0002"),
                                      DeviceRecordAt(0, 0, 4, "OPTIVUE CDR-5200        ", "1.00")};
    // Type 5 is a CD-ROM among the SCSI device types. The type does not rule out a match: the last
    // device is still offered its update.
    devices[0].deviceType = 5;
    devices[3].deviceType = 5;
    test::FillInventory(inventory, {}, devices);
    FillCatalog(inventory.catalog, {{"DISKCO", "DK318404LC", "0001", "0002", "FW0002.BIN"},
                                    {"OPTIVUE", "CDR-5200", "1.00", "1.10", "CD110.BIN"}});
    MatchCatalog(inventory);
    const std::uint32_t expected[] = {kNoUpdate, kUpdateAvailable, kUpToDate, kUpdateAvailable};
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(inventory.upgrades[i].state, expected[i]) << i;
    EXPECT_EQ(std::string(inventory.upgrades[1].imageFile), "FW0002.BIN");
    EXPECT_EQ(std::string(inventory.upgrades[3].imageFile), "CD110.BIN");
    EXPECT_EQ(std::string(inventory.upgrades[3].proposedRevision), "1.10");
}

// Messages are compared character by character, including the blank before this line feed. The 2
// is the number of disks in the inventory the eligibility cases build.
const char* const kOutOfRangeMessage = "Disk number out of range. Valid disk number is 1 to 2 \n";
const char* const kNotAvailableMessage = "\nFirmware update is not available for this disk\n";
const char* const kNotSupportedMessage = "\nFirmware update on this adapter is not supported\n";
const char* const kEligibleMessage = "\nDrive state is OK for downloading firmware image\n";

// Only the tool's name varies; the cases show it changing with the class of the adapter in front
// of the disk.
std::string InUseMessage(const char* tool)
{
    return std::string("\nThis disk is in use - it's state is either online, degraded or rebuild.\n") +
           "Please use the " + tool + " tool to take the logical drive offline.\n" +
           "Then, restart this tool to update the firmware.\n";
}

struct EligibilityCase {
    const char* what;
    // Counts from 1 and is signed, so zero and negative numbers can reach the range check.
    std::int32_t diskNumber;
    bool fiberOnly;
    std::uint8_t adapter; // of disk 2
    std::uint32_t state;
    // Online, Degraded and Rebuild put the disk in use by themselves. Offline, Standby, Failed and
    // 0 do not, but a logical drive that lists the disk still can.
    std::uint32_t memberState;
    std::vector<LogicalDriveInfo> drives;
    Eligibility expected;
    std::string output;
};

TEST(CheckEligibility, FirstCheckThatAppliesDecides)
{
    // Disk 1 has no update; disk 2 is the case's, at channel 1, target 5 of
    // the adapter it names: 0 FIBER, 1 SCSI, 2 AMI, 3 MYLEX, 4 IDAC.
    const std::vector<AdapterInfo> adapters{
        AdapterRecord(0, ADAPTER_CLASS_FIBER, "zqfcarr", "Brantix", ""),
        AdapterRecord(1, ADAPTER_CLASS_SCSI, "zqport", "ZQ", ""),
        AdapterRecord(2, ADAPTER_CLASS_AMI, "zqraid", "Quorvel", ""),
        AdapterRecord(3, ADAPTER_CLASS_MYLEX, "zqmlx", "Zelmora", ""),
        AdapterRecord(4, ADAPTER_CLASS_IDAC, "zqidac", "Pellum", ""),
    };
    // Both drives list channel 1, target 5. This one is on adapter 0, where disk 2 sits in the
    // case that uses it, so it blocks the disk although it is Offline; the other is on adapter 1
    // and must not count.
    const auto offline = LogicalDrive(0, 0, 0, {{1, 5}}, 1, LOGICAL_DRIVE_OFFLINE);
    const auto elsewhere = LogicalDrive(1, 0, 0, {{1, 5}});
    // The checks apply in the order disk number, update state, adapter, use. An up-to-date disk
    // behind a plain adapter therefore reports the missing update, and an Online member there
    // reports the adapter. Cases for disks in use behind other adapters set fiberOnly to false, or
    // the adapter check would answer first. The extreme disk numbers catch a range check that
    // calculates before it compares: INT32_MIN minus 1 overflows.
    const EligibilityCase cases[] = {
        {"disk number 0", 0, true, 0, kUpdateAvailable, 0, {}, kOutOfRange, kOutOfRangeMessage},
        {"a negative disk number", -1, true, 0, kUpdateAvailable, 0, {}, kOutOfRange, kOutOfRangeMessage},
        {"the lowest disk number", INT32_MIN, true, 0, kUpdateAvailable, 0, {}, kOutOfRange, kOutOfRangeMessage},
        {"one past the last disk", 3, true, 0, kUpdateAvailable, 0, {}, kOutOfRange, kOutOfRangeMessage},
        {"the highest disk number", INT32_MAX, true, 0, kUpdateAvailable, 0, {}, kOutOfRange, kOutOfRangeMessage},
        {"disk 1 has no update", 1, true, 0, kUpdateAvailable, 0, {}, kNoUpdateAvailable, kNotAvailableMessage},
        {"an update on a fiber-channel disk", 2, true, 0, kUpdateAvailable, 0, {}, kEligible, kEligibleMessage},
        {"up to date", 2, true, 0, kUpToDate, 0, {}, kNoUpdateAvailable, kNotAvailableMessage},
        {"not compared", 2, true, 0, kNotCompared, 0, {}, kNoUpdateAvailable, kNotAvailableMessage},
        {"updated already", 2, true, 0, kFirmwareUpdated, 0, {}, kNoUpdateAvailable, kNotAvailableMessage},
        {"failed already", 2, true, 0, kUpdateFailed, 0, {}, kNoUpdateAvailable, kNotAvailableMessage},
        {"an up-to-date disk behind a plain adapter",
         2,
         true,
         1,
         kUpToDate,
         0,
         {},
         kNoUpdateAvailable,
         kNotAvailableMessage},
        {"fiber channel only, a plain adapter",
         2,
         true,
         1,
         kUpdateAvailable,
         0,
         {},
         kAdapterNotAllowed,
         kNotSupportedMessage},
        {"fiber channel only, an AMI adapter",
         2,
         true,
         2,
         kUpdateAvailable,
         0,
         {},
         kAdapterNotAllowed,
         kNotSupportedMessage},
        {"fiber channel only comes before in use",
         2,
         true,
         1,
         kUpdateAvailable,
         LOGICAL_DRIVE_ONLINE,
         {},
         kAdapterNotAllowed,
         kNotSupportedMessage},
        {"every adapter, a plain adapter", 2, false, 1, kUpdateAvailable, 0, {}, kEligible, kEligibleMessage},
        {"member state Online",
         2,
         true,
         0,
         kUpdateAvailable,
         LOGICAL_DRIVE_ONLINE,
         {},
         kInUse,
         InUseMessage("Brantix Assistant")},
        {"member state Degraded",
         2,
         true,
         0,
         kUpdateAvailable,
         LOGICAL_DRIVE_DEGRADED,
         {},
         kInUse,
         InUseMessage("Brantix Assistant")},
        {"member state Rebuild",
         2,
         true,
         0,
         kUpdateAvailable,
         LOGICAL_DRIVE_REBUILD,
         {},
         kInUse,
         InUseMessage("Brantix Assistant")},
        {"member state Offline", 2, true, 0, kUpdateAvailable, LOGICAL_DRIVE_OFFLINE, {}, kEligible, kEligibleMessage},
        {"member state Standby", 2, true, 0, kUpdateAvailable, LOGICAL_DRIVE_STANDBY, {}, kEligible, kEligibleMessage},
        {"member state Failed", 2, true, 0, kUpdateAvailable, LOGICAL_DRIVE_FAILED, {}, kEligible, kEligibleMessage},
        {"in use behind an AMI adapter",
         2,
         false,
         2,
         kUpdateAvailable,
         LOGICAL_DRIVE_DEGRADED,
         {},
         kInUse,
         InUseMessage("Quorvel Assistant")},
        {"in use behind a MYLEX adapter",
         2,
         false,
         3,
         kUpdateAvailable,
         LOGICAL_DRIVE_ONLINE,
         {},
         kInUse,
         InUseMessage("Zelmora")},
        {"in use behind an IDAC adapter",
         2,
         false,
         4,
         kUpdateAvailable,
         LOGICAL_DRIVE_ONLINE,
         {},
         kInUse,
         InUseMessage("Pellum Utility")},
        {"in use behind a plain adapter",
         2,
         false,
         1,
         kUpdateAvailable,
         LOGICAL_DRIVE_ONLINE,
         {},
         kInUse,
         InUseMessage("NONE")},
        {"listed by an Offline logical drive",
         2,
         true,
         0,
         kUpdateAvailable,
         0,
         {offline},
         kInUse,
         InUseMessage("Brantix Assistant")},
        {"listed by a logical drive of another adapter",
         2,
         true,
         0,
         kUpdateAvailable,
         0,
         {elsewhere},
         kEligible,
         kEligibleMessage},
    };
    for (const EligibilityCase& c : cases) {
        Inventory inventory;
        test::FillInventory(inventory, adapters, {DeviceRecordAt(0, 0, 0), DeviceRecordAt(c.adapter, 1, 5)});
        // Disk 1 has no update while disk 2 has one in the case that asks about disk 1, so a
        // lookup off by one would give the wrong answer.
        test::SetUpgrade(inventory, 0, kNoUpdate);
        // The image and revision are set for every state, so the answer has to come from the state
        // and not from a filled-in image name.
        test::SetUpgrade(inventory, 1, c.state, "FW0002.BIN", "0002");
        inventory.devices[1].memberState = c.memberState;
        ScriptedLibrary library;
        library.logicalDrives = c.drives;
        CapturedConsole console;
        EXPECT_EQ(CheckEligibility(inventory, library.Entries(), console.Writer(), c.diskNumber, c.fiberOnly),
                  c.expected)
            << c.what;
        EXPECT_EQ(console.Text(), c.output) << c.what;
        // These three answers must come from the inventory alone, without a call to the library.
        // For the other two the test leaves the calls open, since logical drive membership has to
        // be asked for.
        if (c.expected == kOutOfRange || c.expected == kNoUpdateAvailable || c.expected == kAdapterNotAllowed) {
            EXPECT_TRUE(library.received.empty()) << c.what;
        }
        // The check only reports; it must leave the disk's state as it was.
        EXPECT_EQ(inventory.upgrades[1].state, c.state) << c.what;
    }
}

struct MembershipCase {
    const char* what;
    StatusCode countStatus;
    std::vector<LogicalDriveInfo> drives;
    std::uint32_t failingIndex; // a record the library cannot give; beyond the list for none
    bool expected;
};

TEST(IsLogicalDriveMember, SameAdapterChannelAndTarget)
{
    // The device asked about is the second, at 0:1:5.
    LogicalDriveInfo behindCount = LogicalDrive(0, 0, 0, {{0, 0}});
    // The address is given as target, channel, adapter, so this is the device's own. The member
    // count stays at 1, which puts the entry behind it, where it must be ignored.
    behindCount.members[1] = MemberAddress{5, 1, 0};
    LogicalDriveInfo foreignMemberAdapter = LogicalDrive(0, 0, 0, {});
    // Target and channel are the device's, but the adapter byte says 7; the drive's own adapter,
    // 0, is what counts.
    foreignMemberAdapter.members[0] = MemberAddress{5, 1, 7};
    foreignMemberAdapter.memberCount = 1;
    const auto listing = LogicalDrive(0, 0, 0, {{1, 5}});
    // A near miss: channel 1 is right but target 4 is not, so this drive must never give a match.
    const auto other = LogicalDrive(0, 0, 1, {{0, 0}, {1, 4}});
    // A failure counts as no membership: when the drives cannot be counted the answer is false,
    // although a listing drive exists. One unreadable record does not end the search: with other
    // and listing, and index 0 failing, index 1 is still read and gives true. With listing alone
    // at index 0 nothing is left to find, so the answer is false.
    const MembershipCase cases[] = {
        {"no logical drives", 0, {}, 99, false},
        {"listed", 0, {listing}, 99, true},
        {"listed as the last of three", 0, {LogicalDrive(0, 0, 0, {{0, 0}, {0, 5}, {1, 5}})}, 99, true},
        {"listed by the second drive", 0, {other, listing}, 99, true},
        {"listed by an Offline drive", 0, {LogicalDrive(0, 0, 0, {{1, 5}}, 1, LOGICAL_DRIVE_OFFLINE)}, 99, true},
        {"the member's own adapter byte is not compared", 0, {foreignMemberAdapter}, 99, true},
        {"a drive of another adapter", 0, {LogicalDrive(1, 0, 0, {{1, 5}})}, 99, false},
        {"channel and target the other way round", 0, {LogicalDrive(0, 0, 0, {{5, 1}})}, 99, false},
        {"another target", 0, {LogicalDrive(0, 0, 0, {{1, 6}})}, 99, false},
        {"another channel", 0, {LogicalDrive(0, 0, 0, {{2, 5}})}, 99, false},
        {"only the entry behind the member count", 0, {behindCount}, 99, false},
        {"the drives cannot be counted", ERROR_BAD_DEVICE, {listing}, 99, false},
        {"the listing drive's record cannot be read", 0, {listing}, 0, false},
        {"a record that cannot be read is passed by", 0, {other, listing}, 0, true},
    };
    for (const MembershipCase& c : cases) {
        Inventory inventory;
        test::FillInventory(inventory, {}, {DeviceRecordAt(0, 0, 0), DeviceRecordAt(0, 1, 5)});
        ScriptedLibrary library;
        library.countLogicalDrivesStatus = c.countStatus;
        library.logicalDrives = c.drives;
        // An entry is made in every case; 99 is an index that no case reaches, since the longest
        // list has two drives, so there every record can be read.
        library.logicalDriveFailures[c.failingIndex] = SCSI_ERR_NOT_IN_CONFIG;
        // The 1 is a device index counted from 0, unlike CheckEligibility's disk number, where the
        // same device is 2.
        EXPECT_EQ(IsLogicalDriveMember(inventory, library.Entries(), 1), c.expected) << c.what;
    }
}

} // namespace
} // namespace ombrelix
