/*
 * Checks how one line of a definitions file is split into a key and a 32-bit number. Rows of
 * sample lines go through ParseDefinitionLine, and the last test calls ReadUnsigned directly with
 * lengths shorter than the text. The results are plain values, so no order between the tests
 * matters.
 */
#include "capability/DefinitionLine.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrane {
namespace {

TEST(DefinitionLine, KeyAndValue)
{
    // The key runs up to the first blank or tab, and the value starts at the first digit after it.
    // In "D80J flags=12abc" the key has 4 characters, "flags=" is skipped and reading stops at the
    // a, which leaves 12.
    struct Row {
        std::string line;
        bool usable;
        std::size_t keyLength;
        uint32_t value;
    } rows[] = {
        {"D80J 0x1\n", true, 4, 0x1},
        {"D80J\t1555\n", true, 4, 1555},
        {"D8 7\n", true, 2, 7},
        {"SA77 0\n", true, 4, 0},
        {"F3?? 0x90d\n", true, 4, 0x90D},
        {"D80J 0X1F\n", true, 4, 0x1F},
        {"D80J 017\n", true, 4, 15}, // octal
        {"D80J 08\n", true, 4, 0},   // octal stops at 8
        {"D80J 0x\n", true, 4, 0},   // no hexadecimal digit: the 0 alone
        {"D80J 0xg1\n", true, 4, 0},
        {"D80J -5\n", true, 4, 5}, // read from the first digit
        {"D80J flags=12abc\n", true, 4, 12},
        {"D80J 1 2\n", true, 4, 1},
        {"D80J 0000000000000000000000000017\n", true, 4, 15},
        {"D80J none\n", true, 4, 0}, // no digit: 0
        {"D80J\n", true, 5, 0},      // the line feed belongs to the key
        {"\n", true, 1, 0},
        {"D80J", true, 4, 0}, // last line without line feed
        {"D80J 0x1", true, 4, 1},
        {"   D80J 5\n", false, 0, 0}, // starts with a blank: empty key
        {"\tD80J 5\n", false, 0, 0},
        {"", false, 0, 0},
        {std::string("D8\0J 7\n", 7), true, 4, 7}, // a zero byte is an ordinary character
        {std::string("D80J \0 7\n", 9), true, 4, 7},
        {std::string("\0 3\n", 4), true, 1, 3},
    };
    for (const Row& row : rows) {
        // Pointer and size are passed because some rows hold zero bytes; measured as a C string,
        // "D8\0J 7" would end after 2 characters.
        const DefinitionLine parsed = ParseDefinitionLine(row.line.data(), row.line.size());
        EXPECT_EQ(parsed.usable, row.usable) << row.line;
        EXPECT_EQ(parsed.keyLength, row.keyLength) << row.line;
        // An unusable line has no value to rely on, so the 0 in those rows is not compared.
        if (row.usable) {
            EXPECT_EQ(parsed.value, row.value) << row.line;
        }
    }
}

TEST(DefinitionLine, NumbersBeyondThirtyTwoBitsLeaveTheLineUnused)
{
    // The limit is the same in each base: 037777777777 is 4294967295 and still fits, 040000000000
    // is one more and does not. Leading zeros do not count towards it.
    struct Row {
        const char* line;
        bool usable;
        uint32_t value;
    } rows[] = {
        {"D80J 4294967295\n", true, 0xFFFFFFFF},
        {"D80J 4294967296\n", false, 0},
        {"D80J 0xFFFFFFFF\n", true, 0xFFFFFFFF},
        {"D80J 0x100000000\n", false, 0},
        {"D80J 037777777777\n", true, 0xFFFFFFFF},
        {"D80J 040000000000\n", false, 0},
        {"D80J 99999999999999999999999999999999\n", false, 0}, // also beyond 64 bits: no wrap-around
        {"D80J 0x00000000000000000001\n", true, 1},
    };
    for (const Row& row : rows) {
        const DefinitionLine parsed = ParseDefinitionLine(row.line, std::char_traits<char>::length(row.line));
        EXPECT_EQ(parsed.usable, row.usable) << row.line;
        if (row.usable) {
            EXPECT_EQ(parsed.value, row.value) << row.line;
        }
    }
}

TEST(DefinitionLine, NumberReadingStopsAtTheGivenLength)
{
    // Starts at a number no call below yields, so the 12 shows that ReadUnsigned stored its
    // result.
    uint32_t value = 99;
    EXPECT_TRUE(ReadUnsigned("123", 2, &value));
    EXPECT_EQ(value, 12u);
    EXPECT_TRUE(ReadUnsigned("0x1F", 3, &value)); // "0x1": hexadecimal
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(ReadUnsigned("0x1F", 2, &value)); // "0x": the 0 alone
    EXPECT_EQ(value, 0u);
    // No characters at all still count as success with value 0.
    EXPECT_TRUE(ReadUnsigned("", 0, &value));
    EXPECT_EQ(value, 0u);
}

} // namespace
} // namespace veldrane
