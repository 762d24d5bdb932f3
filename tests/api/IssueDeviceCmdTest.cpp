// Raw commands through the library: what the caller gets back is what the
// device returned, never what an earlier command left in the data area, and
// never more than the caller's buffer holds; what a device receives is the
// caller's data, never an earlier command's.
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

TEST(IssueDeviceCmd, ShortReplyLeavesNoEarlierBytes)
{
    // Target 0 returns 96 bytes of INQUIRY data with a serial number,
    // target 1 only 36.
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
      {"target": 0, "type": "disk", "vendor": "FIRST", "serial": "SERIAL0123456789", "inquiryLength": 96},
      {"target": 1, "type": "disk", "vendor": "SECOND", "inquiryLength": 36}]}]}]})");
    auto library = LibraryOver(machine);
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
    uint8_t data[96];
    ASSERT_EQ(PublicNumber(library->IssueDeviceCmd(0, 0, 0, inquiry, 6, data, sizeof data)), 0u);
    ASSERT_EQ(std::memcmp(data + 36, "SERIAL", 6), 0);

    std::memset(data, 0xEE, sizeof data);
    ASSERT_EQ(PublicNumber(library->IssueDeviceCmd(0, 0, 1, inquiry, 6, data, sizeof data)), 0u);
    EXPECT_EQ(std::memcmp(data + 8, "SECOND", 6), 0);
    for (size_t i = 36; i < sizeof data; ++i) EXPECT_EQ(data[i], 0) << i;
}

constexpr char kTwoDisks[] = R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
  {"target": 0, "type": "disk", "vendor": "FIRST", "serial": "SERIAL0123456789", "inquiryLength": 96,
   "capacityBlocks": 1000},
  {"target": 1, "type": "disk", "vendor": "SECOND", "inquiryLength": 36, "capacityBlocks": 1000}]}]}]})";

// The copy ends at the caller's length even when the device returns more:
// the bytes after the caller's buffer keep their guard value.
TEST(IssueDeviceCmd, CopyEndsAtTheDestinationLength)
{
    auto machine = MachineFor(kTwoDisks);
    auto library = LibraryOver(machine);
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
    for (uint32_t length : {0u, 1u, 8u, 36u, 95u}) {
        SCOPED_TRACE(length);
        uint8_t area[128];
        std::memset(area, 0xEE, sizeof area);
        ASSERT_EQ(PublicNumber(library->IssueDeviceCmd(0, 0, 0, inquiry, 6, area, length)), 0u);
        if (length > 8) {
            EXPECT_EQ(std::memcmp(area + 8, "FIRST", 5), 0);
        }
        for (size_t i = length; i < sizeof area; ++i) ASSERT_EQ(area[i], 0xEE) << i;
    }
    // An INQUIRY of 36 bytes into room for 255 copies 36.
    const uint8_t inquiry36[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t area[255];
    std::memset(area, 0xEE, sizeof area);
    ASSERT_EQ(PublicNumber(library->IssueDeviceCmd(0, 0, 0, inquiry36, 6, area, sizeof area)), 0u);
    EXPECT_EQ(std::memcmp(area + 8, "FIRST", 5), 0);
    for (size_t i = 36; i < sizeof area; ++i) ASSERT_EQ(area[i], 0xEE) << i;
}

// A WRITE BUFFER sends the caller's bytes; one whose source is shorter than the
// data phase its block announces is refused and sends nothing, whatever the
// previous command left in the adapter's data area.
TEST(SendDeviceData, TheDeviceGetsTheCallersBytesOnly)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
      {"target": 0, "type": "disk", "vendor": "FIRST", "capacityBlocks": 1000, "firmware": {}},
      {"target": 1, "type": "disk", "vendor": "SECOND", "capacityBlocks": 1000, "firmware": {}}]}]}]})");
    auto library = LibraryOver(machine);
    testing::OpenAdapterQuietly(*library, *machine);
    // 512 bytes of WRITE BUFFER, mode 5, to target 0.
    const uint8_t writeBuffer[10] = {0x3B, 0x05, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0};
    std::vector<uint8_t> first(512);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(0xA0 + i % 16);
    ASSERT_EQ(PublicNumber(library->SendDeviceData(0, 0, 0, writeBuffer, 10, first.data(), 512)), 0u);
    auto sent = testing::RequestsOf(*machine, sim::Operation::Control);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testing::Hex(testing::DataSent(sent[0])), testing::Hex(first));

    machine->ClearLog();
    const uint8_t shorter[100] = {};
    EXPECT_EQ(PublicNumber(library->SendDeviceData(0, 0, 1, writeBuffer, 10, shorter, sizeof shorter)),
              SCSI_ERR_BAD_ARGUMENT);
    EXPECT_EQ(PublicNumber(library->SendDeviceData(0, 0, 1, writeBuffer, 10, nullptr, 512)), SCSI_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(testing::CommandsSent(*machine).empty());
    std::vector<uint8_t> image;
    EXPECT_FALSE(machine->AssembledImage(0, 0, 1, 0, &image));

    // A longer source sends only the announced 512 bytes.
    std::vector<uint8_t> longer(600, 0x5A);
    ASSERT_EQ(PublicNumber(library->SendDeviceData(0, 0, 1, writeBuffer, 10, longer.data(), 600)), 0u);
    sent = testing::RequestsOf(*machine, sim::Operation::Control);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testing::Hex(testing::DataSent(sent[0])), testing::Hex(std::vector<uint8_t>(512, 0x5A)));
}

// A block length beyond 16 is refused before a byte of the block is read: the
// block here is 6 bytes at the end of its allocation, so a read past it is a
// heap overflow the sanitizer build reports.
TEST(IssueDeviceCmd, BlockLengthCheckedBeforeTheBlockIsRead)
{
    auto machine = MachineFor(kTwoDisks);
    auto library = LibraryOver(machine);
    testing::OpenAdapterQuietly(*library, *machine);
    std::vector<uint8_t> block = {0x12, 0, 0, 0, 36, 0};
    block.shrink_to_fit();
    uint8_t data[36];
    for (uint32_t length : {17u, 0x100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(0, 0, 0, block.data(), length, data, sizeof data)),
                  SCSI_ERR_BAD_ARGUMENT);
        EXPECT_EQ(PublicNumber(library->SendDeviceData(0, 0, 0, block.data(), length, data, sizeof data)),
                  SCSI_ERR_BAD_ARGUMENT);
    }
    EXPECT_TRUE(testing::CommandsSent(*machine).empty());
}

} // namespace
} // namespace veldrane
