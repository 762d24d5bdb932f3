#include "scsi/ModeHeader.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veldrane {
namespace {

// MODE SENSE(6) of the control page (0Ah) with block descriptors disabled:
// mode data length 0Fh (16 bytes in all), medium type 0, DPOFUA (10h) in the
// device-specific byte, no block descriptor, then the 12-byte page whose bytes
// 10-11 hold the extended self-test completion time (04B0h seconds).
const std::vector<uint8_t> kControlPage = {0x0F, 0x00, 0x10, 0x00, 0x0A, 0x0A, 0x02, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xB0};
// The same page behind one short block descriptor (1000h blocks of 200h
// bytes), write protected (WP, 80h): mode data length 17h, 24 bytes.
const std::vector<uint8_t> kWithDescriptor = {0x17, 0x00, 0x80, 0x08, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x00,
                                              0x0A, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xB0};

TEST(ModeHeader, ReadsTheHeaderAndCutsWhatFollowsAtTheBytesReturned)
{
    struct Expected {
        uint8_t dataLength, mediumType, deviceSpecific, blockDescriptorLength;
        uint32_t pageOffset;
        size_t descriptorBytes, pageBytes;
    };
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t returned;
        std::optional<Expected> expected;
    } rows[] = {
        {"control page", kControlPage, 16, Expected{0x0F, 0x00, 0x10, 0x00, 4, 0, 12}},
        {"behind a block descriptor", kWithDescriptor, 24, Expected{0x17, 0x00, 0x80, 0x08, 12, 8, 12}},
        {"nothing returned", kControlPage, 0, std::nullopt},
        {"cut inside the header", kControlPage, 3, std::nullopt},
        {"header only", kControlPage, 4, Expected{0x0F, 0x00, 0x10, 0x00, 4, 0, 0}},
        {"header only, a descriptor announced", kWithDescriptor, 4, Expected{0x17, 0x00, 0x80, 0x08, 12, 0, 0}},
        {"cut inside the block descriptor", kWithDescriptor, 9, Expected{0x17, 0x00, 0x80, 0x08, 12, 5, 0}},
        {"cut inside the page", kWithDescriptor, 14, Expected{0x17, 0x00, 0x80, 0x08, 12, 8, 2}},
        {"descriptor length reaching past the reply",
         {0x0F, 0x00, 0x00, 0xF8, 0x0A, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xB0},
         16,
         Expected{0x0F, 0x00, 0x00, 0xF8, 252, 12, 0}},
        // The mode data length is reported as sent; the reply bounds the page.
        {"data length claiming more than returned",
         {0xFF, 0x00, 0x10, 0x00, 0x0A, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xB0},
         16,
         Expected{0xFF, 0x00, 0x10, 0x00, 4, 0, 12}},
        {"data length claiming less than returned",
         {0x03, 0x00, 0x10, 0x00, 0x0A, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xB0},
         16,
         Expected{0x03, 0x00, 0x10, 0x00, 4, 0, 12}},
    };
    for (const Row& row : rows) {
        const std::vector<uint8_t> returned(row.bytes.begin(), row.bytes.begin() + row.returned);
        const std::optional<ModeHeader> header = ReadModeHeader6(returned.data(), row.returned);
        ASSERT_EQ(header.has_value(), row.expected.has_value()) << row.what;
        if (!header) continue;
        const Expected& e = *row.expected;
        EXPECT_EQ(header->dataLength, e.dataLength) << row.what;
        EXPECT_EQ(header->mediumType, e.mediumType) << row.what;
        EXPECT_EQ(header->deviceSpecific, e.deviceSpecific) << row.what;
        EXPECT_EQ(header->blockDescriptorLength, e.blockDescriptorLength) << row.what;
        EXPECT_EQ(header->pageOffset, e.pageOffset) << row.what;
        EXPECT_EQ(header->blockDescriptors.size(), e.descriptorBytes) << row.what;
        EXPECT_EQ(header->pages.size(), e.pageBytes) << row.what;
        if (!header->blockDescriptors.empty()) {
            EXPECT_EQ(header->blockDescriptors.data(), returned.data() + 4) << row.what;
        }
        if (!header->pages.empty()) {
            EXPECT_EQ(header->pages.data(), returned.data() + e.pageOffset) << row.what;
        }
    }
    EXPECT_FALSE(ReadModeHeader6(nullptr, 16).has_value());
}

TEST(ModeHeader, PagesStartWithThePageCode)
{
    for (const std::vector<uint8_t>* reply : {&kControlPage, &kWithDescriptor}) {
        const std::optional<ModeHeader> header = ReadModeHeader6(reply->data(), static_cast<uint32_t>(reply->size()));
        ASSERT_TRUE(header.has_value());
        ASSERT_EQ(header->pages.size(), 12u);
        EXPECT_EQ(header->pages[0], 0x0A);  // page code
        EXPECT_EQ(header->pages[1], 0x0A);  // page length
        EXPECT_EQ(header->pages[10], 0x04); // completion time, high byte
        EXPECT_EQ(header->pages[11], 0xB0);
    }
}

} // namespace
} // namespace veldrane
