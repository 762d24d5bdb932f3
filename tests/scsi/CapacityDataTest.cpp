/*
 * Checks the decoding of a READ CAPACITY(10) answer, which is two big-endian 32-bit fields: the
 * last block address and the block length. The result is all or nothing, so fewer than eight bytes
 * give no value.
 */
#include "scsi/CapacityData.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veldrane {
namespace {

TEST(CapacityData, BothFieldsOnlyWhenAllEightBytesCame)
{
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t returned;
        // Both are set or both are empty. The address is the last block, not the count: 00 01 E8
        // 47 is 124999 for a disk of 125000 blocks.
        std::optional<uint32_t> lastBlock, blockLength;
    } rows[] = {
        {"125000 blocks of 512 bytes", {0x00, 0x01, 0xE8, 0x47, 0x00, 0x00, 0x02, 0x00}, 8, 0x0001E847, 512},
        {"every byte significant", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, 8, 0x12345678, 0x9ABCDEF0},
        {"too large for READ CAPACITY(10), 4096-byte blocks",
         {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00},
         8,
         0xFFFFFFFF,
         4096},
        {"bytes beyond the eighth are not looked at",
         {0x00, 0x00, 0x03, 0xFF, 0x00, 0x00, 0x02, 0x00, 0xAA, 0xBB},
         10,
         0x000003FF,
         512},
        {"nothing returned", {0x00, 0x01, 0xE8, 0x47, 0x00, 0x00, 0x02, 0x00}, 0, std::nullopt, std::nullopt},
        {"the address only", {0x00, 0x01, 0xE8, 0x47, 0x00, 0x00, 0x02, 0x00}, 4, std::nullopt, std::nullopt},
        {"cut inside the block length",
         {0x00, 0x01, 0xE8, 0x47, 0x00, 0x00, 0x02, 0x00},
         7,
         std::nullopt,
         std::nullopt},
    };
    for (const Row& row : rows) {
        // Copies just the bytes that were returned, so reading further would run past the end of
        // this vector.
        const std::vector<uint8_t> returned(row.bytes.begin(), row.bytes.begin() + row.returned);
        const std::optional<CapacityData> capacity = ReadCapacityData(returned.data(), row.returned);
        ASSERT_EQ(capacity.has_value(), row.lastBlock.has_value()) << row.what;
        if (!capacity) continue;
        EXPECT_EQ(capacity->lastBlock, *row.lastBlock) << row.what;
        EXPECT_EQ(capacity->blockLength, *row.blockLength) << row.what;
    }
    // A null buffer gives no value even when the length claims eight bytes.
    EXPECT_FALSE(ReadCapacityData(nullptr, 8).has_value());
}

} // namespace
} // namespace veldrane
