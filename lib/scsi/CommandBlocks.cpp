#include "scsi/CommandBlocks.h"

#include "common/Bytes.h"

#include <cstring>

namespace veldrane {

namespace {

enum class Field { Byte4Blocks, Bytes2To4, Bytes3To4, Bytes7To8, Le12To15, Fixed8, Bytes7To8Blocks, Bytes3To5,
                   Bytes6To8, Bytes6To9 };

struct LengthRule {
    uint8_t opcode;
    Field field;
};

constexpr LengthRule kRules[] = {
    {0x08, Field::Byte4Blocks},     {0x0A, Field::Byte4Blocks},     {0x18, Field::Bytes2To4},
    {0x1C, Field::Bytes3To4},       {0x1D, Field::Bytes3To4},       {0x20, Field::Bytes7To8},
    {0x2F, Field::Bytes7To8},       {0x37, Field::Bytes7To8},       {0x4C, Field::Bytes7To8},
    {0x4D, Field::Bytes7To8},       {0x55, Field::Bytes7To8},       {0x56, Field::Bytes7To8},
    {0x57, Field::Bytes7To8},       {0x5A, Field::Bytes7To8},       {0x21, Field::Le12To15},
    {0x25, Field::Fixed8},          {0x28, Field::Bytes7To8Blocks}, {0x2A, Field::Bytes7To8Blocks},
    {0x39, Field::Bytes3To5},       {0x3A, Field::Bytes3To5},       {0x3B, Field::Bytes6To8},
    {0x3C, Field::Bytes6To8},       {0xA0, Field::Bytes6To9},       {0xA3, Field::Bytes6To9},
    {0xA4, Field::Bytes6To9},
};

constexpr uint32_t kBlockSize = 512;

} // namespace

uint32_t DataPhaseLength(const uint8_t* cdb, uint32_t cdbLength)
{
    if (cdb == nullptr || cdbLength == 0) return 0;
    uint8_t b[16] = {};
    std::memcpy(b, cdb, cdbLength < sizeof b ? cdbLength : sizeof b);
    for (const LengthRule& rule : kRules) {
        if (rule.opcode != b[0]) continue;
        switch (rule.field) {
        case Field::Byte4Blocks: return b[4] * kBlockSize;
        case Field::Bytes2To4: return ReadBe(b + 2, 3);
        case Field::Bytes3To4: return ReadBe(b + 3, 2);
        case Field::Bytes7To8: return ReadBe(b + 7, 2);
        case Field::Le12To15: return ReadLe32(b + 12);
        case Field::Fixed8: return 8;
        case Field::Bytes7To8Blocks: return ReadBe(b + 7, 2) * kBlockSize;
        case Field::Bytes3To5: return ReadBe(b + 3, 3);
        case Field::Bytes6To8: return ReadBe(b + 6, 3);
        case Field::Bytes6To9: return ReadBe(b + 6, 4);
        }
    }
    if (cdbLength == 6) return b[4];
    if (cdbLength == 10) return ReadBe(b + 7, 2);
    return 0;
}

} // namespace veldrane
