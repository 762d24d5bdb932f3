/*
 * Rewrites a caller's SCSI command block into the 16-byte vendor command that names a member disk.
 * The operation code selects a key, the key selects a row saying where each of the first ten bytes
 * goes, and the member address and transfer length are then added. Operation codes found in no row
 * are refused with the output untouched.
 */
#include "adapters/fiber/VendorCommand.h"

#include "common/Bytes.h"
#include "scsi/CommandBlocks.h"

#include <cstring>
#include <iterator>

namespace veldrane {

namespace {

// This is a key that marks a whole block to be passed on as it is, while kNotCopied has the same
// value but marks a single byte as dropped.
constexpr uint8_t kUnchanged = 0xFF;
constexpr uint8_t kNotCopied = 0xFF;
constexpr uint32_t kCopiedBytes = 10;
constexpr uint32_t kLengthField = 12;
constexpr uint32_t kMemberByte = 3;
constexpr uint8_t kReservedBits = 0xE0; // bits 5-7 of byte 1: the old LUN field

struct OperationRow {
    uint8_t opcode;
    uint8_t key;
};

// Searched in this order; the first match wins.
constexpr OperationRow kOperations[] = {
    {0x04, 0x00}, {0x12, 0x00}, {0x4C, 0x1A}, {0x4D, 0x1B}, {0x15, 0x00}, {0x55, 0x1A}, {0x1A, 0x00},
    {0x5A, 0x1A}, {0x1E, 0x00}, {0x08, 0x00}, {0x28, 0x02}, {0x3C, 0x1C}, {0x25, 0x1A}, {0x37, 0x1A},
    {0x3E, 0x03}, {0x07, 0x00}, {0x1C, 0x00}, {0x03, 0x00}, {0xA0, 0x00}, {0x01, 0x00}, {0x0B, 0x00},
    {0x2B, 0x02}, {0x1D, 0x00}, {0x1B, 0x00}, {0x00, 0x00}, {0x2F, 0x02}, {0x0A, 0x00}, {0x2A, 0x02},
    {0x2E, 0x02}, {0x3B, 0x1C}, {0x3F, 0x03}, {0x41, 0x02}, {0x20, 0xFF}, {0x21, 0xFF},
};

// No destination is 0, 3 or 12 to 15, which keeps the copied bytes clear of the fields written
// after them.
struct TranslationRow {
    uint8_t key;
    uint8_t destination[kCopiedBytes]; // where caller bytes 0-9 go; kNotCopied: nowhere
    uint8_t ruleLength;                // the block length the transfer length is derived with
};

constexpr uint8_t X = kNotCopied;
constexpr TranslationRow kTranslations[] = {
    {0x00, {2, 1, 4, 5, 8, 9, X, X, X, X}, 6},       {0x1A, {2, 1, 4, 5, X, X, X, 7, 8, 9}, 10},
    {0x1B, {2, 1, 4, X, X, 5, 6, 7, 8, 9}, 10},      {0x1C, {2, 1, 4, 5, 6, X, X, 7, 8, 9}, 10},
    {0x02, {2, 1, 4, 5, 6, 7, X, X, 8, 9}, 10},      {0x03, {2, 1, X, 4, 5, 6, X, 7, 8, 9}, 10},
    {kUnchanged, {X, X, X, X, X, X, X, X, X, X}, 0},
};

const TranslationRow* RowFor(uint8_t opcode)
{
    for (const OperationRow& operation : kOperations) {
        if (operation.opcode != opcode) continue;
        for (const TranslationRow& row : kTranslations) {
            if (row.key == operation.key) return &row;
        }
        return nullptr;
    }
    return nullptr;
}

} // namespace

bool TranslateVendorCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t channel, uint8_t target,
                            uint8_t (&out)[kVendorCommandLength])
{
    // The caller's bytes, as far as its block goes.
    uint8_t caller[kVendorCommandLength] = {};
    if (cdb != nullptr) std::memcpy(caller, cdb, cdbLength < sizeof caller ? cdbLength : sizeof caller);
    const TranslationRow* row = RowFor(caller[0]);
    if (row == nullptr) return false;
    // Such a block goes out with all 16 bytes as given, and channel and target are not used.
    if (row->key == kUnchanged) {
        std::memcpy(out, caller, sizeof out);
        return true;
    }
    std::memset(out, 0, sizeof out);
    // INQUIRY 12 01 80 00 FF 00 puts 12h in byte 2, 01h in byte 1, 80h in byte 4 and FFh in byte
    // 8.
    for (uint32_t i = 0; i < kCopiedBytes; ++i) {
        if (row->destination[i] != kNotCopied) out[row->destination[i]] = caller[i];
    }
    out[0] = kMemberCommand;
    // Every copying row leaves the caller's byte 1 in place, so its old LUN bits are cleared here:
    // E1h becomes 01h.
    out[1] &= static_cast<uint8_t>(~kReservedBits);
    // Channel 1 and target 5 give 15h. Both must be at most 15, or the byte would name another
    // member.
    out[kMemberByte] = static_cast<uint8_t>((target & 0x0F) | (channel << 4));
    WriteLe32(&out[kLengthField], DataPhaseLength(caller, row->ruleLength));
    return true;
}

} // namespace veldrane
