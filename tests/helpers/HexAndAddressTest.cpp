/*
 * Checks the hex text and device address helpers the other tests compare with: bytes to text and
 * back, then addresses built from parts, from a device record and from logical drive info.
 */
#include "support/Addresses.h"
#include "support/Hex.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

namespace veldrane {
namespace {

using testing::Addr;
using testing::AddressOf;
using testing::BytesFromHex;
using testing::Hex;

TEST(Hex, TwoUpperCaseDigitsAByteBlankSeparated)
{
    const std::vector<uint8_t> bytes = {0x12, 0x00, 0xAB, 0x0F, 0xF0};
    EXPECT_EQ(Hex(bytes), "12 00 AB 0F F0");
    EXPECT_EQ(Hex(bytes.data(), 2), "12 00");
    EXPECT_EQ(Hex(std::vector<uint8_t>{}), "");
}

TEST(Hex, TextBackToBytes)
{
    EXPECT_EQ(BytesFromHex("12 00ab\t0F"), (std::vector<uint8_t>{0x12, 0x00, 0xAB, 0x0F}));
    EXPECT_TRUE(BytesFromHex("").empty());
    // Starts non-empty, so the last check proves that a refused text yields an empty vector
    // besides the failure.
    std::vector<uint8_t> bytes = {1};
    EXPECT_NONFATAL_FAILURE(bytes = BytesFromHex("12 0G"), "\"12 0G\": hex text needs pairs of hex digits");
    EXPECT_TRUE(bytes.empty());
}

TEST(Addresses, ComparedWholeAndPrintedAdapterFirst)
{
    // Addr takes adapter, channel, target, while the struct's braces list them the other way
    // round: target 3, channel 2, adapter 1.
    EXPECT_EQ(Addr(1, 2, 3), (MemberAddress{3, 2, 1}));
    EXPECT_NE(Addr(1, 2, 3), Addr(1, 2, 4));
    EXPECT_NE(Addr(1, 2, 3), Addr(1, 3, 3));
    EXPECT_NE(Addr(1, 2, 3), Addr(0, 2, 3));
    EXPECT_EQ(::testing::PrintToString(Addr(1, 0, 12)), "1:0:12");

    DeviceRecord record{};
    record.target = 5;
    record.channel = 1;
    record.adapter = 2;
    EXPECT_EQ(AddressOf(record), Addr(2, 1, 5));
    LogicalDriveInfo info{};
    info.target = 7;
    info.adapter = 3;
    EXPECT_EQ(AddressOf(info), Addr(3, 0, 7));
}

} // namespace
} // namespace veldrane
