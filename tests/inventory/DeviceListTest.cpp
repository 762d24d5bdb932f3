/*
 * Compares the device records a Library returns with what a simulated machine, described in JSON,
 * contains. A test puts a Library over the machine, calls CountAllUnits, GetAllDrives or
 * GetDriveDetails, and checks the status number and the record bytes. The Library builds its
 * device list on demand and keeps it between calls, so the timing test holds on to the machine to
 * move its clock and count logged commands.
 */
#include "inventory/DeviceList.h"

#include "api/Library.h"
#include "api/PublicNumber.h"
#include "support/Addresses.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace veldrane {
namespace {

using testing::Addr;
using testing::AddressOf;
using testing::LibraryOver;
using testing::MachineFor;
using testing::RequestsOf;

// One SCSI port with disks of several makers, a CD-ROM, a tape and a
// processor; one IDE port with one disk.
constexpr char kMachine[] = R"({
  "ports": [
    {"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
        {"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0340",
         "serial": "LJ123456XYZW", "capacityBlocks": 2097152},
        {"target": 1, "type": "disk", "vendor": "IBM", "product": "DDYS-T36950N", "revision": "SA30",
         "serial": "3CD1ABCDEFGH", "capacityBlocks": 71687372},
        {"target": 2, "type": "disk", "vendor": "QUANTUM", "product": "ATLAS10K2-TY184L", "revision": "DA40",
         "serial": "123456789012345"},
        {"target": 3, "type": "tape", "vendor": "HP", "product": "C1537A", "revision": "L708"},
        {"target": 4, "type": "cdrom", "vendor": "TOSHIBA", "product": "CD-ROM XM-6401TA", "revision": "1009"},
        {"target": 5, "type": "processor", "vendor": "ESG-SHV", "product": "SCA HSBP M14", "revision": "0.05"}]}]},
    {"driver": "atapi", "initiatorId": 7, "buses": [{"devices": [
        {"target": 0, "type": "disk", "vendor": "WDC", "product": "WD200BB-00AUA1", "revision": "24.3",
         "capacityBlocks": 39102336}]}]}
  ]})";

// Stops at the first zero byte or at width, whichever comes first, so a field filled to its last
// byte without a terminator is not read past its end.
std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Opcode 0x12 is the SCSI INQUIRY command. The count covers what the log holds since it was last
// cleared; empty commands have no first byte to test.
size_t InquiriesSent(const sim::Machine& machine)
{
    size_t n = 0;
    for (const sim::Request& request : machine.Log()) {
        if (!request.command.empty() && request.command[0] == 0x12) ++n;
    }
    return n;
}

TEST(DeviceList, RecordsOfAWholeMachine)
{
    auto library = LibraryOver(MachineFor(kMachine));
    uint32_t adapters = 0, devices = 0;
    ASSERT_EQ(PublicNumber(library->CountAllUnits(&adapters, &devices)), 0u);
    EXPECT_EQ(adapters, 2u);
    ASSERT_EQ(devices, 7u);
    DeviceRecord records[7];
    ASSERT_EQ(PublicNumber(library->GetAllDrives(records, 7)), 0u);

    // Rows follow port order, then target order. Sizes come from the last block's number, not the
    // block count: 2097152 blocks give 2097151 >> 11 = 1023, where the count itself would give
    // 1024. A disk described without a capacity has size 0. The serial's length depends on the
    // maker: 8 characters of LJ123456XYZW for SEAGATE, 10 for IBM, 12 for QUANTUM. The inquiryId
    // is the vendor padded to 8 characters plus the product padded to 16.
    struct Expected {
        uint8_t target, channel, adapter, type;
        uint32_t vendorCode;
        const char* revision;
        const char* serial;
        const char* inquiryId;
        uint32_t sizeMB, raidLevel, memberState;
    } expected[] = {
        {0, 0, 0, 0, 2, "0340", "LJ123456", "SEAGATE ST39102LW       ", 1023, 0xFFFF, 3},
        {1, 0, 0, 0, 3, "SA30", "3CD1ABCDEF", "IBM     DDYS-T36950N    ", 71687371 >> 11, 0xFFFF, 3},
        {2, 0, 0, 0, 1, "DA40", "123456789012", "QUANTUM ATLAS10K2-TY184L", 0, 0xFFFF, 3},
        {3, 0, 0, 1, 1, "L708", "", "HP      C1537A          ", 0, 0xFFFF, 0},
        {4, 0, 0, 5, 0, "1009", "", "TOSHIBA CD-ROM XM-6401TA", 0, 0xFFFF, 0},
        {5, 0, 0, 3, 0, "0.05", "", "ESG-SHV SCA HSBP M14    ", 0, 0xFFFF, 0},
        {0, 0, 1, 0, 5, "24.3", "            ", "WDC     WD200BB-00AUA1  ", 39102335 >> 11, 0xFFFF, 3},
    };
    for (size_t i = 0; i < 7; ++i) {
        const DeviceRecord& r = records[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(AddressOf(r), Addr(e.adapter, e.channel, e.target));
        EXPECT_EQ(r.deviceType, e.type);
        // Unary plus yields a temporary, so EXPECT_EQ binds its reference to a copy and not to the
        // field, as a packed field requires.
        EXPECT_EQ(+r.vendorCode, e.vendorCode);
        EXPECT_EQ(Text(r.revision, 10), e.revision);
        EXPECT_EQ(Text(r.serialNumber, 20), e.serial);
        EXPECT_EQ(Text(r.inquiryId, 40), e.inquiryId);
        EXPECT_EQ(+r.sizeMB, e.sizeMB);
        EXPECT_EQ(+r.volumeMask, 0u);
        EXPECT_EQ(+r.raidLevel, e.raidLevel);
        EXPECT_EQ(+r.memberState, e.memberState);
        // Everything behind the texts is zero.
        for (size_t k = 13; k < 18; ++k) EXPECT_EQ(r.revision[k - 8], 0);
    }
}

TEST(DeviceList, ThirtySecondsBetweenReads)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    uint32_t devices = 0;
    ASSERT_EQ(PublicNumber(library->CountAllUnits(nullptr, &devices)), 0u);
    // The count above has already built the list; its inquiries must be dropped before later calls
    // can be measured against zero.
    machine->ClearLog();
    DeviceRecord record;
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 1, &record)), 0u);
    ASSERT_EQ(PublicNumber(library->CountAllUnits(nullptr, &devices)), 0u);
    EXPECT_EQ(InquiriesSent(*machine), 0u);

    machine->AdvanceSeconds(29);
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 1, &record)), 0u);
    EXPECT_EQ(InquiriesSent(*machine), 0u);
    // 29 + 1 seconds: the list is stale at exactly 30, and the lookup at 29 did not restart the
    // period.
    machine->AdvanceSeconds(1);
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 1, &record)), 0u);
    // The list is rebuilt: every bus is scanned (16 probes per bus) and every
    // answering target read again.
    EXPECT_GT(InquiriesSent(*machine), 16u);
}

TEST(DeviceList, ArrayAndDetailExports)
{
    auto library = LibraryOver(MachineFor(kMachine));
    DeviceRecord records[10];
    // Seven devices go into ten slots, so the marker at the start of slot 7 must survive.
    std::memset(records, 0xA5, sizeof records);
    ASSERT_EQ(PublicNumber(library->GetAllDrives(records, 10)), 0u);
    EXPECT_EQ(records[6].adapter, 1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&records[7])[0], 0xA5);
    EXPECT_EQ(PublicNumber(library->GetAllDrives(records, 0)), 0u);

    DeviceRecord untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 9, &untouched)), 130u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&untouched)[0], 0x5A);
    // Only the low byte of each part counts.
    DeviceRecord found;
    // 0x100, 0x200 and 0x304 reduce to 0, 0 and 4, the CD-ROM with type 5.
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0x100, 0x200, 0x304, &found)), 0u);
    EXPECT_EQ(found.deviceType, 5);
}

// The serial begins at byte 36: 53 4E 00 31 reads as SN, a blank, then the digits. Text stops at a
// zero, so without the replacement the id would come out as AB alone.
TEST(DeviceList, ZeroBytesInTheInquiryBecomeBlanks)
{
    // Vendor "AB", zero bytes, then the product; serial with a zero inside.
    auto library = LibraryOver(MachineFor(R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
        {"target": 0, "capacityBlocks": 1000, "inquiryHex":
         "00 00 02 02 5B 00 00 00  41 42 00 00 00 00 00 00  50 52 4F 44 00 00 00 00 00 00 00 00 00 00 00 00  31 32 33 34  53 4E 00 31 32 33 34 35 36 37 38 39  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}]}]}]})"));
    DeviceRecord record;
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &record)), 0u);
    EXPECT_EQ(Text(record.inquiryId, 40), "AB      PROD            ");
    EXPECT_EQ(Text(record.serialNumber, 20), "SN 123456789");
    EXPECT_EQ(Text(record.revision, 10), "1234");
}

TEST(DeviceList, ShortInquiryGivesNoSerialFromBeyondIt)
{
    auto library = LibraryOver(MachineFor(R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
        {"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0340",
         "inquiryLength": 36, "capacityBlocks": 1000}]}]}]})"));
    DeviceRecord record;
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &record)), 0u);
    EXPECT_EQ(Text(record.serialNumber, 20), "");
}

TEST(DeviceList, InquiryEndingInsideTheSerialCutsIt)
{
    // A SEAGATE disk's serial is INQUIRY bytes 36-43. Here the data ends at
    // byte 40 (additional length 35): once as all the device sends, once with
    // four bytes more than its own length claims. Either way the serial ends
    // where the data does.
    const std::string head = "00 00 02 02 23 00 00 00  53 45 41 47 41 54 45 20  "
                             "53 54 33 39 31 30 32 4C 57 20 20 20 20 20 20 20  30 33 34 30  33 46 43 30";
    // The length byte 0x23 is 35 and counts from byte 5 on, so the data ends after 5 + 35 = 40
    // bytes. The second string appends A456; if the claimed length were ignored, the serial would
    // read 3FC0A456.
    for (const std::string& hex : {head, head + " 41 34 35 36"}) {
        SCOPED_TRACE(hex);
        auto library = LibraryOver(MachineFor(
            R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [{"target": 0, "inquiryHex": ")" +
            hex + R"(", "capacityBlocks": 1000}]}]}]})"));
        DeviceRecord record;
        ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &record)), 0u);
        EXPECT_EQ(Text(record.inquiryId, 40), "SEAGATE ST39102LW       ");
        EXPECT_EQ(Text(record.serialNumber, 20), "3FC0");
    }
}

// Without ports all three calls return 2, and the adapter count stays at 77 instead of being set
// to zero.
TEST(DeviceList, NoPortsNoList)
{
    auto library = LibraryOver(MachineFor(R"({"ports": []})"));
    uint32_t adapters = 77, devices = 77;
    EXPECT_EQ(PublicNumber(library->CountAllUnits(&adapters, &devices)), 2u);
    EXPECT_EQ(adapters, 77u);
    DeviceRecord record;
    EXPECT_EQ(PublicNumber(library->GetAllDrives(&record, 1)), 2u);
    EXPECT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &record)), 2u);
}

// Unlike a machine without ports, this one succeeds and writes 0 over the 77. Index 0 is already
// past the end of the empty list, and a null count pointer is accepted.
TEST(LogicalDriveList, PlainAdaptersHaveNone)
{
    auto library = LibraryOver(MachineFor(kMachine));
    uint32_t count = 77;
    EXPECT_EQ(PublicNumber(library->CountLogicalDrives(&count)), 0u);
    EXPECT_EQ(count, 0u);
    LogicalDriveInfo info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(PublicNumber(library->GetLogDriveInfo(0, &info)), 0x100010u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&info)[0], 0x5A);
    EXPECT_EQ(PublicNumber(library->CountLogicalDrives(nullptr)), 0u);
}

} // namespace
} // namespace veldrane
