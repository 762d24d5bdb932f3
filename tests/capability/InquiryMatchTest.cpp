/*
 * Checks the matching rules beneath the capability lookup on hand-made INQUIRY bytes: deriving the
 * four-character revision key, comparing text with a pattern, and searching the data for a vendor
 * name. Bytes builds the data, and KeyOf wraps the key derivation for the table of cases. Data
 * lengths are kept short or exact in places, because reading past the end is one of the errors
 * looked for.
 */
#include "capability/InquiryMatch.h"

#include "capability/BuiltInTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

// Unlike a real identification field, the text is not padded with blanks; what is not named stays
// zero. A field that does not fit makes at() throw.
std::vector<uint8_t> Bytes(std::size_t length, std::initializer_list<std::pair<std::size_t, std::string>> fields)
{
    std::vector<uint8_t> data(length, 0);
    for (const auto& [at, text] : fields) {
        for (std::size_t i = 0; i < text.size(); ++i) data.at(at + i) = static_cast<uint8_t>(text[i]);
    }
    return data;
}

std::string KeyOf(const std::vector<uint8_t>& data)
{
    // Filled with a visible character, so that a missing terminator or an unwritten position
    // shows.
    char key[5] = {'#', '#', '#', '#', '#'};
    RevisionKeyOf(data.data(), data.size(), key);
    EXPECT_EQ(key[4], 0);
    // The length is given because a key may contain zero bytes.
    return std::string(key, 4);
}

TEST(RevisionKey, FromTheRevisionFieldOrTheLastIdentifyingBytes)
{
    // When bytes 32-35 hold nothing but blanks and zeros, the key is the four bytes ending at the
    // last byte before them that is neither. With "8C42" at 25-28 that is byte 28, so bytes 25-28
    // are taken. If that byte lies before offset 3, the key starts at 0.
    struct Row {
        const char* what;
        std::vector<uint8_t> data;
        std::string key;
    } rows[] = {
        {"revision given", Bytes(36, {{8, "IBM     "}, {32, "SA30"}}), "SA30"},
        {"partly blank revision is still the revision", Bytes(36, {{16, "DRIVE"}, {32, "1   "}}), "1   "},
        {"one character in zeros", Bytes(36, {{16, "DRIVE"}, {34, "7"}}),
         std::string("\0\0"
                     "7\0",
                     4)},
        {"blank revision, id ends with it", Bytes(36, {{8, "SEAGATE ST32550W 8C42   "}, {32, "    "}}), "8C42"},
        {"blanks and zeros mixed", Bytes(36, {{16, "ST32550W 8C42"}, {32, " "}, {34, " "}}), "8C42"},
        {"product fills its field", Bytes(36, {{16, "ABCDEFGHIJKLMNOP"}}), "MNOP"},
        {"nothing after the vendor", Bytes(36, {{0, "\x01"}, {8, "AB"}}), std::string("\0\0AB", 4)},
        {"last byte at 2 gives bytes 0-3", Bytes(36, {{0, "\x05\x06\x07"}}), std::string("\x05\x06\x07\0", 4)},
        {"all zero", Bytes(36, {}), std::string(4, '\0')},
    };
    for (const Row& row : rows) EXPECT_EQ(KeyOf(row.data), row.key) << row.what;
}

TEST(RevisionKey, ReadsNothingPastTheDataGiven)
{
    // Ten bytes: the bytes from 10 on count as zero; exactly sized for ASan.
    auto data = Bytes(10, {{2, "\x02\x02"}, {8, "ZQ"}});
    EXPECT_EQ(KeyOf(data), std::string("\0\0ZQ", 4));
    EXPECT_EQ(KeyOf(Bytes(0, {})), std::string(4, '\0'));
    char key[5];
    // A null pointer is allowed with length 0 and gives four zeros.
    RevisionKeyOf(nullptr, 0, key);
    EXPECT_EQ(std::string(key, 4), std::string(4, '\0'));
}

TEST(PatternMatches, QuestionMarkAcceptsAnyCharacterTheRestIsExact)
{
    // The text may be longer than the pattern, as in "SA77 0", but not shorter: "SA5" has nothing
    // for the last question mark.
    struct Row {
        const char* pattern;
        std::string text;
        bool matches;
    } rows[] = {
        {"SA??", "SA55", true},
        {"SA??", "SB55", false},
        {"?84D", "X84D", true},
        {"?84D", "X84d", false},
        {"sa??", "SA55", false},
        {"SA??", "SA5", false},
        {"SA??", "SA77 0\n", true},
        {"SA??", "SA\n", false},
        {"F3??", "F3?? 0x90d\n", true},
        {"SA??", std::string("SA\0\0", 4), true},
        {"", "", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PatternMatches(row.pattern, row.text.data(), row.text.size()), row.matches)
            << row.pattern << " / " << row.text;
    }
}

TEST(FindVendorName, PositionDecidesFirstThenRowOrderAndTheNameMustFit)
{
    // Kept in a local because the result of FindVendorName points into these rows. The calls pass
    // 16 as the count, so there must be at least that many.
    const std::vector<CapabilityRecord> rows = BuiltInPatternRows();
    // The "IB" fills bytes 62 and 63, so an M would have to come from byte 64, past the end.
    auto data = Bytes(64, {{10, "quantum"}, {20, "IBM"}, {62, "IB"}});
    // The name found first by position wins over the earlier row.
    const CapabilityRecord* found = FindVendorName(data.data(), data.size(), 0, 64, rows.data(), 16);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &rows[12]);
    // At one position, the first row: rows 0 to 5 all carry IBM.
    found = FindVendorName(data.data(), data.size(), 11, 64, rows.data(), 16);
    EXPECT_EQ(found, &rows[0]);
    // Positions from `to` on are not looked at.
    EXPECT_EQ(FindVendorName(data.data(), data.size(), 0, 10, rows.data(), 16), nullptr);
    // A name cut off by the end of the data does not match.
    EXPECT_EQ(FindVendorName(data.data(), data.size(), 21, 200, rows.data(), 16), nullptr);
    // Rows from `count` on take no part.
    EXPECT_EQ(FindVendorName(data.data(), data.size(), 0, 64, rows.data(), 0), nullptr);
}

} // namespace
} // namespace veldrane
