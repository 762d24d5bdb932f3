// The words shown for codes, and the fallback text of every table for codes
// outside it.
#include "tool/Names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ombrelix {
namespace {

// The code's type is a parameter because the tables differ in it: device types are 8-bit, drive
// states signed, the others unsigned 32-bit. Expected texts are std::string, so EXPECT_EQ compares
// characters and not addresses.
template <typename Code>
struct NameCase {
    Code code;
    std::string expected;
};

TEST(Names, AdapterClasses)
{
    const NameCase<std::uint32_t> cases[] = {
        {0, "UNKNOWN"}, {1, "AMI"},     {2, "MYLEX"},
        {3, "FIBER"},   {4, "SCSI"},    {5, "IDE"},
        {6, "IDAC"},    {7, "UNKNOWN"}, {0xFFFFFFFF, "UNKNOWN"},
    };
    for (const auto& c : cases) EXPECT_EQ(AdapterClassName(c.code), c.expected) << c.code;
}

// Codes 4 and 5 lie between the named 3 and 6, so a check of the upper bound alone would not give
// their "NONE".
TEST(Names, ArrayTools)
{
    const NameCase<std::uint32_t> cases[] = {
        {0, "NONE"}, {1, "Quorvel Assistant"}, {2, "Zelmora"}, {3, "Brantix Assistant"}, {4, "NONE"},
        {5, "NONE"}, {6, "Pellum Utility"},    {7, "NONE"},    {0xFFFFFFFF, "NONE"},
    };
    for (const auto& c : cases) EXPECT_EQ(ArrayToolName(c.code), c.expected) << c.code;
}

// A code without a name is shown as its decimal number in parentheses: 0x1F becomes "(31)".
TEST(Names, DeviceTypes)
{
    const NameCase<std::uint8_t> cases[] = {
        {0, "DISK"},    {1, "TAPE"},    {2, "PRINTER"}, {3, "SAFte"}, {4, "WORM"},  {5, "CD-ROM"},  {6, "SCANNER"},
        {7, "OPTICAL"}, {8, "CHANGER"}, {9, "COMM"},    {10, "(10)"}, {12, "(12)"}, {0x1F, "(31)"}, {255, "(255)"},
    };
    // The cast to int makes a failure print the number; a std::uint8_t would be streamed as a
    // character.
    for (const auto& c : cases) EXPECT_EQ(DeviceTypeName(c.code), c.expected) << int{c.code};
}

// States are signed, so -1 and INT32_MIN check that a negative code gets the fallback too and is
// not used as an index.
TEST(Names, LogicalDriveStates)
{
    const NameCase<std::int32_t> cases[] = {
        {0, "Unknown"}, {1, "Offline"}, {2, "Standby"}, {3, "Online"},   {4, "Degraded"},
        {5, "Rebuild"}, {6, "Failed"},  {7, "Unknown"}, {-1, "Unknown"}, {INT32_MIN, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveStateName(c.code), c.expected) << c.code;
}

// The text is two characters wide throughout: 5 is padded to "05", 99 is the last level shown as a
// number, and 100 already gives "--".
TEST(Names, RaidLevels)
{
    const NameCase<std::uint32_t> cases[] = {
        {0, "00"}, {5, "05"}, {10, "10"}, {99, "99"}, {100, "--"}, {0xFFFF, "--"}, {0xFFFFFFFF, "--"},
    };
    for (const auto& c : cases) EXPECT_EQ(RaidLevelText(c.code), c.expected) << c.code;
}

TEST(Names, UpgradeStates)
{
    const NameCase<std::uint32_t> cases[] = {
        {0, "-"},
        {1, "NONE"},
        {2, "UPDATE AVAILABLE"},
        {3, "FIRMWARE UPDATED"},
        {4, "FIRMWARE UP-TO-DATE"},
        {5, "UPDATED FAILED"},
    };
    for (const auto& c : cases) EXPECT_EQ(UpgradeStateText(c.code), c.expected) << c.code;
}

} // namespace
} // namespace ombrelix
