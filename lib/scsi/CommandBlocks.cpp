/*
 * Builds the command blocks the library sends and works out, from any block, how many bytes its
 * data phase moves. Each builder starts from a zeroed block of 6 or 10 bytes and sets only the
 * fields it needs, so the rest goes out as zero. DataPhaseLength works the other way: it looks the
 * operation code up in a table of length rules, and falls back on the block's size when there is
 * no rule. A builder that puts its length in an unusual place therefore needs a matching rule.
 */
#include "scsi/CommandBlocks.h"

#include "common/Bytes.h"

#include <cstring>
#include <iterator>

namespace veldrane {

namespace {

// Where a block keeps its transfer length. The names ending in Blocks hold a count to be
// multiplied by kBlockSize, Le12To15 is the one little-endian field, and Fixed8 reads no field at
// all.
enum class Field {
    Byte4Blocks,
    Bytes2To4,
    Bytes3To4,
    Bytes7To8,
    Le12To15,
    Fixed8,
    Bytes7To8Blocks,
    Bytes3To5,
    Bytes6To8,
    Bytes6To9
};

struct LengthRule {
    uint8_t opcode;
    Field field;
};

// Codes that need no rule are those whose length the fallback in DataPhaseLength already finds.
// The order is free, but a code listed twice would take its later rule.
constexpr LengthRule kRules[] = {
    {0x08, Field::Byte4Blocks},     {0x0A, Field::Byte4Blocks},     {0x18, Field::Bytes2To4}, {0x1C, Field::Bytes3To4},
    {0x1D, Field::Bytes3To4},       {0x20, Field::Bytes7To8},       {0x2F, Field::Bytes7To8}, {0x37, Field::Bytes7To8},
    {0x4C, Field::Bytes7To8},       {0x4D, Field::Bytes7To8},       {0x55, Field::Bytes7To8}, {0x56, Field::Bytes7To8},
    {0x57, Field::Bytes7To8},       {0x5A, Field::Bytes7To8},       {0x21, Field::Le12To15},  {0x25, Field::Fixed8},
    {0x28, Field::Bytes7To8Blocks}, {0x2A, Field::Bytes7To8Blocks}, {0x39, Field::Bytes3To5}, {0x3A, Field::Bytes3To5},
    {0x3B, Field::Bytes6To8},       {0x3C, Field::Bytes6To8},       {0xA0, Field::Bytes6To9}, {0xA3, Field::Bytes6To9},
    {0xA4, Field::Bytes6To9},
};

// The rule of each operation code, found in one step: 0 for none, else the
// rule's index + 1.
struct RuleIndex {
    // One slot for every value of a byte, so an operation code can index it without a range check.
    uint8_t slot[256] = {};
};

// Stores the index plus one so that 0 can mean "no rule": code 0x08 is rule 0 and gets slot 1. A
// slot is one byte, which limits the table to 255 rules.
constexpr RuleIndex IndexRules()
{
    RuleIndex index;
    for (size_t i = 0; i < std::size(kRules); ++i) index.slot[kRules[i].opcode] = static_cast<uint8_t>(i + 1);
    return index;
}

constexpr RuleIndex kRuleIndex = IndexRules();

// Turns block counts into bytes: 8 blocks count as 4096.
constexpr uint32_t kBlockSize = 512;

Cdb Block(uint8_t operation, uint8_t length)
{
    Cdb cdb;
    cdb.bytes[0] = operation;
    cdb.length = length;
    return cdb;
}

Cdb Block6(uint8_t operation) { return Block(operation, 6); }
Cdb Block10(uint8_t operation) { return Block(operation, 10); }

uint8_t Bit(bool set, int position) { return static_cast<uint8_t>(set ? 1u << position : 0u); }

// Byte 2 of MODE SENSE and LOG SENSE: the page control in bits 6-7, the page code below it.
uint8_t PageControlAndCode(uint8_t control, uint8_t page)
{
    // The masks keep an oversized value out of the other field. Control 1 with page 0x10 gives
    // 0x50.
    return static_cast<uint8_t>((control & 0x03) << 6 | (page & 0x3F));
}

} // namespace

Cdb TestUnitReadyCdb() { return Block6(scsi::opcode::kTestUnitReady); }

Cdb RequestSenseCdb(uint8_t allocationLength)
{
    Cdb cdb = Block6(scsi::opcode::kRequestSense);
    cdb.bytes[4] = allocationLength;
    return cdb;
}

Cdb FormatUnitCdb() { return Block6(scsi::opcode::kFormatUnit); }

Cdb Read6Cdb(uint32_t logicalBlock, uint8_t blocks)
{
    Cdb cdb = Block6(scsi::opcode::kRead6);
    // The address is split 5 + 16 bits: block 0x123456 puts 0x12 here and 0x3456 in bytes 2-3. The
    // mask drops address bits above the 21st.
    cdb.bytes[1] = static_cast<uint8_t>((logicalBlock >> 16) & 0x1F);
    WriteBe(&cdb.bytes[2], 2, logicalBlock);
    cdb.bytes[4] = blocks;
    return cdb;
}

Cdb InquiryCdb(uint8_t allocationLength)
{
    Cdb cdb = Block6(scsi::opcode::kInquiry);
    cdb.bytes[4] = allocationLength;
    return cdb;
}

Cdb InquiryVpdCdb(uint8_t page, uint8_t allocationLength)
{
    Cdb cdb = InquiryCdb(allocationLength);
    cdb.bytes[1] = Bit(true, 0);
    cdb.bytes[2] = page;
    return cdb;
}

Cdb ModeSense6Cdb(bool disableBlockDescriptors, ModePageControl control, uint8_t page, uint8_t allocationLength)
{
    Cdb cdb = Block6(scsi::opcode::kModeSense6);
    cdb.bytes[1] = Bit(disableBlockDescriptors, 3);
    cdb.bytes[2] = PageControlAndCode(static_cast<uint8_t>(control), page);
    cdb.bytes[4] = allocationLength;
    return cdb;
}

Cdb ModeSelect6Cdb(bool pageFormat, bool savePages, uint8_t parameterListLength)
{
    Cdb cdb = Block6(scsi::opcode::kModeSelect6);
    // Both flags set give 0x11.
    cdb.bytes[1] = Bit(pageFormat, 4) | Bit(savePages, 0);
    cdb.bytes[4] = parameterListLength;
    return cdb;
}

Cdb SendDiagnosticCdb(uint8_t selfTestCode, bool selfTest)
{
    Cdb cdb = Block6(scsi::opcode::kSendDiagnostic);
    // The code sits in bits 5-7 and the self-test flag in bit 2: code 1 without the flag gives
    // 0x20, code 0 with it gives 0x04.
    cdb.bytes[1] = static_cast<uint8_t>((selfTestCode & 0x07) << 5 | Bit(selfTest, 2));
    return cdb;
}

Cdb ReadCapacity10Cdb() { return Block10(scsi::opcode::kReadCapacity10); }

Cdb LogSenseCdb(LogPageControl control, uint8_t page, uint16_t parameterPointer, uint16_t allocationLength)
{
    Cdb cdb = Block10(scsi::opcode::kLogSense);
    cdb.bytes[2] = PageControlAndCode(static_cast<uint8_t>(control), page);
    WriteBe(&cdb.bytes[5], 2, parameterPointer);
    WriteBe(&cdb.bytes[7], 2, allocationLength);
    return cdb;
}

Cdb LogSelectCdb(bool parameterCodeReset, bool saveParameters, LogPageControl control, uint16_t parameterListLength)
{
    Cdb cdb = Block10(scsi::opcode::kLogSelect);
    cdb.bytes[1] = Bit(parameterCodeReset, 1) | Bit(saveParameters, 0);
    cdb.bytes[2] = PageControlAndCode(static_cast<uint8_t>(control), 0);
    WriteBe(&cdb.bytes[7], 2, parameterListLength);
    return cdb;
}

Cdb WriteBufferCdb(WriteBufferMode mode, uint8_t bufferId, uint32_t bufferOffset, uint32_t parameterListLength)
{
    Cdb cdb = Block10(scsi::opcode::kWriteBuffer);
    cdb.bytes[1] = static_cast<uint8_t>(mode);
    cdb.bytes[2] = bufferId;
    WriteBe(&cdb.bytes[3], 3, bufferOffset);
    // This three-byte length is why 0x3B has a rule: the 10-byte fallback reads only bytes 7-8 and
    // would take 0x010000 as 0.
    WriteBe(&cdb.bytes[6], 3, parameterListLength);
    return cdb;
}

uint32_t DataPhaseLength(const uint8_t* cdb, uint32_t cdbLength)
{
    // A length beyond the longest block names no block: no byte is read.
    if (cdb == nullptr || cdbLength == 0 || cdbLength > kMaxCdbLength) return 0;
    // Works on a zero-padded copy, so a rule may read up to byte 15 of a short block without
    // leaving the caller's buffer; the absent bytes count as zero.
    uint8_t b[kMaxCdbLength] = {};
    std::memcpy(b, cdb, cdbLength);
    if (const uint8_t slot = kRuleIndex.slot[b[0]]) {
        switch (kRules[slot - 1].field) {
        case Field::Byte4Blocks:
            return b[4] * kBlockSize;
        case Field::Bytes2To4:
            return ReadBe(b + 2, 3);
        case Field::Bytes3To4:
            return ReadBe(b + 3, 2);
        case Field::Bytes7To8:
            return ReadBe(b + 7, 2);
        case Field::Le12To15:
            return ReadLe32(b + 12);
        case Field::Fixed8:
            return 8;
        case Field::Bytes7To8Blocks:
            // The largest count, 65535 blocks, makes 33553920 bytes, which fits in 32 bits.
            return ReadBe(b + 7, 2) * kBlockSize;
        case Field::Bytes3To5:
            return ReadBe(b + 3, 3);
        case Field::Bytes6To8:
            return ReadBe(b + 6, 3);
        case Field::Bytes6To9:
            return ReadBe(b + 6, 4);
        }
    }
    // Without a rule the block's size decides. An INQUIRY with 0xFF in byte 4 moves 255 bytes,
    // while a block of any size other than 6 or 10 moves none.
    if (cdbLength == 6) return b[4];
    if (cdbLength == 10) return ReadBe(b + 7, 2);
    return 0;
}

} // namespace veldrane
