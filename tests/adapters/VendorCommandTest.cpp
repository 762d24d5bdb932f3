// The fiber-channel array's vendor command, byte for byte: every operation
// code of the table through its translation row, and the codes it refuses.
#include "adapters/fiber/VendorCommand.h"

#include "support/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::BytesFromHex;
using testing::Hex;

TEST(VendorCommand, TranslationOfEachRow)
{
    struct Row {
        const char* what;
        const char* cdb;
        uint8_t channel, target;
        const char* vendor; // empty: no translation
    } rows[] = {
        // The caller's byte 7 (the block count's high byte) is not carried;
        // 8 blocks are 4096 bytes, little-endian in bytes 12-15.
        {"READ(10)", "28 00 00 00 12 34 00 00 08 00", 1, 5, "21 00 28 15 00 00 12 34 08 00 00 00 00 10 00 00"},
        {"TEST UNIT READY", "00 00 00 00 00 00", 0, 3, "21 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"INQUIRY", "12 00 00 00 24 00", 1, 2, "21 00 12 12 00 00 00 00 24 00 00 00 24 00 00 00"},
        {"READ(6) of the exercise", "08 00 02 04 04 00", 0, 1, "21 00 08 01 02 04 00 00 04 00 00 00 00 08 00 00"},
        {"MODE SENSE(6)", "1A 08 00 00 FF 00", 0, 1, "21 08 1A 01 00 00 00 00 FF 00 00 00 FF 00 00 00"},
        {"MODE SELECT(6)", "15 00 00 00 14 00", 0, 1, "21 00 15 01 00 00 00 00 14 00 00 00 14 00 00 00"},
        {"FORMAT UNIT", "04 00 00 00 00 00", 2, 0, "21 00 04 20 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"REQUEST SENSE", "03 00 00 00 FF 00", 0, 1, "21 00 03 01 00 00 00 00 FF 00 00 00 FF 00 00 00"},
        // Bits 5-7 of byte 1 are cleared: the self-test code does not travel.
        {"SEND DIAGNOSTIC", "1D 20 00 00 00 00", 0, 1, "21 00 1D 01 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"READ CAPACITY(10)", "25 00 00 00 00 00 00 00 00 00", 0, 1, "21 00 25 01 00 00 00 00 00 00 00 00 08 00 00 00"},
        {"LOG SELECT", "4C 01 40 00 00 00 00 00 D0 00", 0, 1, "21 01 4C 01 40 00 00 00 D0 00 00 00 D0 00 00 00"},
        {"LOG SENSE", "4D 00 72 00 00 00 02 00 D0 00", 0, 1, "21 00 4D 01 72 00 02 00 D0 00 00 00 D0 00 00 00"},
        // The buffer offset's low byte and the length's high byte are not
        // carried; the length is in bytes 12-15.
        {"WRITE BUFFER", "3B 07 00 01 80 00 00 80 00 00", 0, 4, "21 07 3B 04 00 01 80 80 00 00 00 00 00 80 00 00"},
        {"READ LONG(10)", "3E 00 00 00 10 00 00 02 10 00", 1, 1, "21 00 3E 11 00 10 00 02 10 00 00 00 10 02 00 00"},
        {"highest member address", "00 00 00 00 00 00", 15, 15, "21 00 00 FF 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"array query, 10 bytes", "20 00 1C 00 00 00 00 14 00 00", 3, 3,
         "20 00 1C 00 00 00 00 14 00 00 00 00 00 00 00 00"},
        {"member command passed through", "21 00 12 05 00 00 00 00 24 00 00 00 24 00 00 00", 0, 0,
         "21 00 12 05 00 00 00 00 24 00 00 00 24 00 00 00"},
        {"operation code without a row", "2C 00 00 00 00 00 00 00 00 00", 0, 1, ""},
        {"vendor code outside the table", "C0 00 00 00 00 00", 0, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<uint8_t> cdb = BytesFromHex(row.cdb);
        uint8_t vendor[kVendorCommandLength];
        const bool translated =
            TranslateVendorCommand(cdb.data(), static_cast<uint32_t>(cdb.size()), row.channel, row.target, vendor);
        EXPECT_EQ(translated, row.vendor[0] != 0);
        if (translated) {
            EXPECT_EQ(Hex(vendor, sizeof vendor), row.vendor);
        }
    }
}

TEST(VendorCommand, EveryTableCodeTranslates)
{
    const uint8_t codes[] = {0x04, 0x12, 0x4C, 0x4D, 0x15, 0x55, 0x1A, 0x5A, 0x1E, 0x08, 0x28, 0x3C,
                             0x25, 0x37, 0x3E, 0x07, 0x1C, 0x03, 0xA0, 0x01, 0x0B, 0x2B, 0x1D, 0x1B,
                             0x00, 0x2F, 0x0A, 0x2A, 0x2E, 0x3B, 0x3F, 0x41, 0x20, 0x21};
    int translated = 0;
    for (int code = 0; code < 256; ++code) {
        const uint8_t cdb[10] = {static_cast<uint8_t>(code)};
        uint8_t vendor[kVendorCommandLength];
        const bool listed = std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
        EXPECT_EQ(TranslateVendorCommand(cdb, sizeof cdb, 0, 0, vendor), listed) << code;
        translated += listed;
    }
    EXPECT_EQ(translated, 34);
}

TEST(VendorCommand, OnlyTheCallersBytesAreRead)
{
    // A 10-byte query whose memory goes on with other bytes: the 16-byte row
    // copies only the 10, the rest are zero. A READ(10) handed over as 6
    // bytes has no block count.
    const std::vector<uint8_t> query = BytesFromHex("20 00 61 00 00 00 00 14 00 00 EE EE EE EE EE EE");
    uint8_t vendor[kVendorCommandLength];
    ASSERT_TRUE(TranslateVendorCommand(query.data(), 10, 0, 0, vendor));
    EXPECT_EQ(Hex(vendor, sizeof vendor), "20 00 61 00 00 00 00 14 00 00 00 00 00 00 00 00");
    const std::vector<uint8_t> read = BytesFromHex("28 00 00 00 12 34 EE EE 08 EE");
    ASSERT_TRUE(TranslateVendorCommand(read.data(), 6, 0, 1, vendor));
    EXPECT_EQ(Hex(vendor, sizeof vendor), "21 00 28 01 00 00 12 34 00 00 00 00 00 00 00 00");
}

} // namespace
} // namespace veldrane
