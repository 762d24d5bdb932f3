// A device record read again after 30 seconds tells what the device answers
// now, whole: no field of its earlier read is left standing, whether the disk
// lost its capacity or was swapped for another one.
#include "api/Library.h"

#include "api/PublicNumber.h"
#include "sim/devices/Inquiry.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

// Target 0 answers its first READ CAPACITY (2097152 blocks of 512 bytes) and is not ready for every later one.
constexpr char kChangingDisk[] = R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
  {"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0340",
   "serial": "LJ123456", "inquiryLength": 96, "capacityBlocks": 2097152,
   "faults": [{"opcode": "0x25", "after": 1, "sense": {"key": 2, "asc": 4, "ascq": 0}}]}]}]}]})";

bool SameBytes(const DeviceRecord& a, const DeviceRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(DeviceRecord, ReadAgainAfterTheDeviceChanged)
{
    auto machine = MachineFor(kChangingDisk);
    auto library = LibraryOver(machine);
    DeviceRecord first;
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &first)), 0u);
    EXPECT_EQ(uint32_t{first.sizeMB}, 1023u); // last block 2097151 of 512 bytes
    EXPECT_EQ(std::string(first.serialNumber, 8), "LJ123456");

    machine->AdvanceSeconds(31);
    DeviceRecord again;
    std::memset(&again, 0xEE, sizeof again);
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &again)), 0u);
    EXPECT_EQ(uint32_t{again.sizeMB}, 0u);
    EXPECT_EQ(std::string(again.serialNumber, 8), "LJ123456");

    // The same bytes as a first read of the device as it is now.
    auto fresh = LibraryOver(machine);
    DeviceRecord now;
    ASSERT_EQ(fresh->GetDriveDetails(0, 0, 0, &now), status::kOk);
    EXPECT_TRUE(SameBytes(again, now));
    DeviceRecord listed[1];
    machine->AdvanceSeconds(31);
    ASSERT_EQ(PublicNumber(library->GetAllDrives(listed, 1)), 0u);
    EXPECT_TRUE(SameBytes(listed[0], now));
}

// A disk at target 0 whose INQUIRY answers another disk after `inquiries` of
// them, one that sends only the first 4 characters of its serial number.
std::string SwappedDisk(size_t inquiries)
{
    std::string json = R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
      {"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0340",
       "serial": "LJ123456", "inquiryLength": 96, "capacityBlocks": 2097152,
       "faults": [{"opcode": "0x12", "after": )";
    json += std::to_string(inquiries);
    json += R"(, "dataHex": ")";
    // A disk that announces 96 bytes of INQUIRY data but sends only 40 of them.
    sim::InquiryIdentity other;
    other.vendor = "IBM";
    other.product = "DDYS-T18350N";
    other.revision = "S96H";
    other.serial = "ZX987654";
    other.length = 96;
    sim::Bytes inquiry = sim::BuildInquiry(other);
    inquiry.resize(40);
    json += sim::Hex(inquiry);
    json += R"("}]}]}]}]})";
    return json;
}

// INQUIRY commands the disk answered: the bus scan's to empty targets return nothing.
size_t CountInquiries(const std::vector<sim::Request>& log)
{
    size_t count = 0;
    for (const sim::Request& request : log) {
        count += !request.command.empty() && request.command[0] == 0x12 && request.returned != 0 ? 1 : 0;
    }
    return count;
}

TEST(DeviceRecord, ReadAgainAfterTheDiskWasSwapped)
{
    // How many INQUIRY commands a first read sends the disk, on one that never changes.
    auto probe = MachineFor(SwappedDisk(1000));
    DeviceRecord first;
    ASSERT_EQ(LibraryOver(probe)->GetDriveDetails(0, 0, 0, &first), status::kOk);
    const size_t inquiries = CountInquiries(probe->Log());
    ASSERT_GT(inquiries, 0u);
    EXPECT_EQ(std::string(first.serialNumber, 8), "LJ123456");

    auto machine = MachineFor(SwappedDisk(inquiries));
    auto library = LibraryOver(machine);
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &first)), 0u);
    EXPECT_EQ(std::string(first.inquiryId, 24), "SEAGATE ST39102LW       ");

    machine->AdvanceSeconds(31);
    DeviceRecord again;
    std::memset(&again, 0xEE, sizeof again);
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &again)), 0u);
    EXPECT_EQ(std::string(again.inquiryId, 24), "IBM     DDYS-T18350N    ");
    // What the disk did not send reads as blanks, never as the old disk's serial.
    EXPECT_EQ(std::string(again.serialNumber, 8), "ZX98    ");
    EXPECT_EQ(std::string(again.revision, 4), "S96H");
    EXPECT_EQ(uint32_t{again.sizeMB}, 1023u);

    auto fresh = LibraryOver(machine);
    DeviceRecord now;
    ASSERT_EQ(fresh->GetDriveDetails(0, 0, 0, &now), status::kOk);
    EXPECT_TRUE(SameBytes(again, now));
}

} // namespace
} // namespace veldrane
