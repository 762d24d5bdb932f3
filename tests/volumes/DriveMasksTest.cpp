/*
 * Checks both directions between a drive bit mask and its text, where bit 0 is A: and bit 25 is
 * Z:. Decoding writes each table row into the middle of a marked buffer, so stray writes on either
 * side show.
 */
#include "volumes/VolumeMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace veldrane {
namespace {

struct DecodeCase {
    uint32_t mask;
    // Counts the terminator: "C: D:" needs 6, and at 5 the second drive is dropped whole, leaving
    // "C:".
    uint32_t length;
    const char* text;
};

class DecodeDriveMaskTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeDriveMaskTest, WritesInsideTheBufferAndTerminates)
{
    const DecodeCase& c = GetParam();
    // Four guard bytes, up to 128 for the row's length, then at least eight more guards.
    char buffer[140];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(DecodeDriveMask(c.mask, buffer + 4, c.length), status::kOk);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer[i], '#') << "byte before the buffer";
    for (size_t i = 4 + c.length; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i - 4 << " past it";
    // Length 0 leaves no room even for a terminator, so there is no string to compare.
    if (c.length == 0) return;
    EXPECT_STREQ(buffer + 4, c.text) << "mask " << c.mask << " length " << c.length;
}

// Bit 26 lies past Z: and still decodes, to the next ASCII character, '['.
INSTANTIATE_TEST_SUITE_P(Table, DecodeDriveMaskTest,
                         ::testing::Values(DecodeCase{0x0C, 128, "C: D:"}, DecodeCase{0x0C, 6, "C: D:"},
                                           DecodeCase{0, 128, ""}, DecodeCase{0x0C, 0, ""}, DecodeCase{0x0C, 1, ""},
                                           DecodeCase{0x0C, 2, ""}, DecodeCase{0x0C, 3, "C:"},
                                           DecodeCase{0x0C, 4, "C:"}, DecodeCase{0x0C, 5, "C:"},
                                           DecodeCase{0x01, 3, "A:"}, DecodeCase{0x02000001, 128, "A: Z:"},
                                           DecodeCase{0x03FFFFFF, 128,
                                                      "A: B: C: D: E: F: G: H: I: J: K: L: M: N: O: P: Q: R: S: "
                                                      "T: U: V: W: X: Y: Z:"},
                                           DecodeCase{0x04000000, 128, "[:"}));

TEST(EncodeDriveLabel, OneLetterOrNothing)
{
    // D is bit 3, hence 8, in either case; '@' and '[' are the ASCII neighbours of A and Z.
    struct Row {
        const char* label;
        uint32_t mask;
    } rows[] = {{"d", 8},  {"D:", 8}, {"D:\\", 8}, {"D:\\x", 8}, {"a", 1}, {"z:", 1u << 25},
                {"DE", 0}, {"1:", 0}, {"", 0},     {nullptr, 0}, {"[", 0}, {"@:", 0}};
    for (const Row& row : rows) EXPECT_EQ(EncodeDriveLabel(row.label), row.mask) << (row.label ? row.label : "null");
}

} // namespace
} // namespace veldrane
