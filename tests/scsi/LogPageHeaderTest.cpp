/*
 * Checks ReadLogPageHeader against literal log page replies, whole and cut short. The table test
 * copies the returned part of a reply into its own buffer, parses it and compares the header
 * fields, the size of the parameter view and where that view starts. The second test compares the
 * parameter bytes themselves on two uncut replies. The view points into the caller's buffer, so
 * each buffer has to outlive the header read from it.
 */
#include "scsi/LogPageHeader.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veldrane {
namespace {

// The supported log pages page (00h): page length 4, then the codes 00h,
// 10h, 2Fh and 32h.
const std::vector<uint8_t> kSupportedPages = {0x00, 0x00, 0x00, 0x04, 0x00, 0x10, 0x2F, 0x32};
// The informational exceptions page (2Fh) with DS set (AFh): one parameter,
// code 0000h, control 03h, length 4: ASC 5Dh, ASCQ 00h, temperature 28h,
// one more byte.
const std::vector<uint8_t> kExceptions = {0xAF, 0x00, 0x00, 0x08, 0x00, 0x00, 0x03, 0x04, 0x5D, 0x00, 0x28, 0x00};
// A subpage: SPF set with page 18h (58h), subpage 01h, page length 0.
const std::vector<uint8_t> kSubpage = {0x58, 0x01, 0x00, 0x00};

TEST(LogPageHeader, ReadsTheHeaderAndCutsTheParametersAtTheBytesReturned)
{
    struct Expected {
        uint8_t pageCode;
        bool subpageFormat;
        uint8_t subpageCode;
        uint16_t pageLength;
        // The smaller of the page length and the bytes returned behind the 4-byte header: a page
        // length of 8 with 9 bytes returned gives 5, and 0100h with 10 returned gives 6. The page
        // length field itself keeps the value sent.
        size_t parameterBytes;
    };
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t returned;
        // Empty where fewer than 4 bytes came back, since the header is then incomplete; exactly 4
        // bytes give a header with no parameters.
        std::optional<Expected> expected;
    } rows[] = {
        {"supported pages", kSupportedPages, 8, Expected{0x00, false, 0x00, 4, 4}},
        {"informational exceptions, DS set", kExceptions, 12, Expected{0x2F, false, 0x00, 8, 8}},
        {"subpage format", kSubpage, 4, Expected{0x18, true, 0x01, 0, 0}},
        {"nothing returned", kSupportedPages, 0, std::nullopt},
        {"cut inside the page length", kSupportedPages, 3, std::nullopt},
        {"header only", kSupportedPages, 4, Expected{0x00, false, 0x00, 4, 0}},
        {"cut inside the parameters", kExceptions, 9, Expected{0x2F, false, 0x00, 8, 5}},
        {"page length claiming more than returned",
         {0x00, 0x00, 0x01, 0x00, 0x00, 0x10, 0x2F, 0x32, 0x3E, 0x40},
         10,
         Expected{0x00, false, 0x00, 0x0100, 6}},
        {"page length claiming less than returned",
         {0x00, 0x00, 0x00, 0x02, 0x00, 0x10, 0x2F, 0x32},
         8,
         Expected{0x00, false, 0x00, 2, 2}},
        {"subpage byte kept without SPF", {0x10, 0x07, 0x00, 0x00}, 4, Expected{0x10, false, 0x07, 0, 0}},
    };
    for (const Row& row : rows) {
        // The count may not exceed the size of row.bytes, or the end iterator would pass the end
        // of that vector.
        const std::vector<uint8_t> returned(row.bytes.begin(), row.bytes.begin() + row.returned);
        const std::optional<LogPageHeader> header = ReadLogPageHeader(returned.data(), row.returned);
        // Fatal on a mismatch, because row.expected is dereferenced below whenever a header was
        // read.
        ASSERT_EQ(header.has_value(), row.expected.has_value()) << row.what;
        if (!header) continue;
        const Expected& e = *row.expected;
        EXPECT_EQ(header->pageCode, e.pageCode) << row.what;
        EXPECT_EQ(header->subpageFormat, e.subpageFormat) << row.what;
        EXPECT_EQ(header->subpageCode, e.subpageCode) << row.what;
        EXPECT_EQ(header->pageLength, e.pageLength) << row.what;
        EXPECT_EQ(header->parameters.size(), e.parameterBytes) << row.what;
        // The start address is compared only for a view that holds bytes; for an empty one the
        // size is the whole check.
        if (!header->parameters.empty()) {
            EXPECT_EQ(header->parameters.data(), returned.data() + 4) << row.what;
        }
    }
    EXPECT_FALSE(ReadLogPageHeader(nullptr, 8).has_value());
}

TEST(LogPageHeader, ParametersAreTheBytesBehindTheHeader)
{
    const std::optional<LogPageHeader> pages = ReadLogPageHeader(kSupportedPages.data(), 8);
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(std::vector<uint8_t>(pages->parameters.begin(), pages->parameters.end()),
              (std::vector<uint8_t>{0x00, 0x10, 0x2F, 0x32}));
    const std::optional<LogPageHeader> exceptions = ReadLogPageHeader(kExceptions.data(), 12);
    ASSERT_TRUE(exceptions.has_value());
    EXPECT_EQ(std::vector<uint8_t>(exceptions->parameters.begin(), exceptions->parameters.end()),
              (std::vector<uint8_t>{0x00, 0x00, 0x03, 0x04, 0x5D, 0x00, 0x28, 0x00}));
}

} // namespace
} // namespace veldrane
