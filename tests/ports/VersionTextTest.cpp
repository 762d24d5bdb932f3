/*
 * Checks the search for a version string in raw resource bytes. The helpers lay out a wide key and
 * value as a byte buffer, and each test varies the offset, the ending or the contents before
 * handing it to VersionTextIn. The search must stay within the given size and give an empty string
 * when it finds no value.
 */
#include "ports/DriverVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

// Puts a zero high byte after each character, which is little-endian UTF-16 for ASCII text.
std::vector<uint8_t> Wide(const std::string& text)
{
    std::vector<uint8_t> out;
    for (char c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// filler, wide key, 16-bit terminator, 2 padding bytes, wide value, zero unit
std::vector<uint8_t> Resource(size_t filler, const std::string& value, bool terminate = true)
{
    std::vector<uint8_t> data(filler, 0xCC);
    auto key = Wide("FileVersion");
    data.insert(data.end(), key.begin(), key.end());
    data.insert(data.end(), {0, 0, 0, 0});
    auto v = Wide(value);
    data.insert(data.end(), v.begin(), v.end());
    // The two nonzero bytes after the zero unit would show up in the result if reading ran past
    // the terminator.
    if (terminate) data.insert(data.end(), {0, 0, 0x11, 0x22});
    return data;
}

TEST(VersionText, FoundAtEvenAndOddOffsets)
{
    // Fillers 1 and 7 put the key at an odd offset, so the search cannot step two bytes at a time.
    for (size_t filler : {0u, 1u, 7u, 64u}) {
        auto data = Resource(filler, "5.00.2195.1");
        EXPECT_EQ(VersionTextIn(data.data(), data.size(), "FileVersion"), "5.00.2195.1") << filler;
    }
}

TEST(VersionText, NarrowKeyOnlyGivesNothing)
{
    std::string narrow = "xxFileVersion\0\0\0\05.0";
    std::vector<uint8_t> data(narrow.begin(), narrow.end());
    EXPECT_EQ(VersionTextIn(data.data(), data.size(), "FileVersion"), "");
}

TEST(VersionText, KeyAtTheVeryEndOrCutOff)
{
    auto key = Wide("FileVersion");
    std::vector<uint8_t> data(3, 0xCC);
    data.insert(data.end(), key.begin(), key.end());
    EXPECT_EQ(VersionTextIn(data.data(), data.size(), "FileVersion"), "");
    data.pop_back(); // the key itself is cut
    EXPECT_EQ(VersionTextIn(data.data(), data.size(), "FileVersion"), "");

    auto unterminated = Resource(2, "1.2.3", false);
    EXPECT_EQ(VersionTextIn(unterminated.data(), unterminated.size(), "FileVersion"), "1.2.3");
    unterminated.pop_back(); // half a unit left at the end
    EXPECT_EQ(VersionTextIn(unterminated.data(), unterminated.size(), "FileVersion"), "1.2.");
}

TEST(VersionText, OnlyTheFirstOccurrenceAndAtMost127Characters)
{
    auto data = Resource(0, std::string(300, '9'));
    auto second = Resource(0, "2.0");
    data.insert(data.end(), second.begin(), second.end());
    // The 300 nines are cut to 127, and the later "2.0" neither replaces nor extends them.
    EXPECT_EQ(VersionTextIn(data.data(), data.size(), "FileVersion"), std::string(127, '9'));
}

TEST(VersionText, WideCharactersKeepTheirLowByte)
{
    auto data = Resource(0, "1.0");
    // Counting back from the end, 4 bytes are the tail and 6 are "1.0", so adding 1 lands on the
    // high byte of '1'. The unit 0x3031 is cut to 0x31, which is '1' again.
    data[data.size() - 4 - 6 + 1] = 0x30; // high byte of '1' set: U+3031
    EXPECT_EQ(VersionTextIn(data.data(), data.size(), "FileVersion"), "1.0");
}

} // namespace
} // namespace veldrane
