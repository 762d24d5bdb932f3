#include "sim/controllers/fiber/MemberCommand.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "common/Bytes.h"

namespace veldrane::sim::member {

namespace {

constexpr int8_t X = -1; // a byte the row drops
constexpr uint32_t kBlockBytes = 512;

// What comes back from the transfer length of a row that dropped a byte of a
// length field.
enum class FromTransfer {
    Nothing,
    ListLengthHigh, // byte 6: bits 16-23 of a 24-bit buffer length (READ/WRITE BUFFER)
    Blocks,         // bytes 7-8: the block count, transfer length / 512 (READ(10), WRITE(10), ...)
};

// Where each of the command's bytes 0-9 lies in the vendor command, for the
// operation codes of the row's key (kOpcodes).
struct TranslationRow {
    uint8_t key;
    std::array<int8_t, 10> at;
    size_t length; // of the rebuilt command
    FromTransfer fromTransfer;
};

constexpr TranslationRow kRows[] = {
    {0x00, {2, 1, 4, 5, 8, 9, X, X, X, X}, 6, FromTransfer::Nothing},
    {0x1A, {2, 1, 4, 5, X, X, X, 7, 8, 9}, 10, FromTransfer::Nothing},
    {0x1B, {2, 1, 4, X, X, 5, 6, 7, 8, 9}, 10, FromTransfer::Nothing},
    {0x1C, {2, 1, 4, 5, 6, X, X, 7, 8, 9}, 10, FromTransfer::ListLengthHigh},
    {0x02, {2, 1, 4, 5, 6, 7, X, X, 8, 9}, 10, FromTransfer::Blocks},
    {0x03, {2, 1, X, 4, 5, 6, X, 7, 8, 9}, 10, FromTransfer::Nothing},
};

struct OpcodeRow {
    uint8_t opcode;
    uint8_t key;
};

// The 6-byte commands first, then the 10-byte ones by where their fields lie.
constexpr OpcodeRow kOpcodes[] = {
    {0x00, 0x00}, {0x01, 0x00}, {0x03, 0x00}, {0x04, 0x00}, {0x07, 0x00}, {0x08, 0x00}, {0x0A, 0x00}, {0x0B, 0x00},
    {0x12, 0x00}, {0x15, 0x00}, {0x1A, 0x00}, {0x1B, 0x00}, {0x1C, 0x00}, {0x1D, 0x00}, {0x1E, 0x00}, {0xA0, 0x00},
    {0x25, 0x1A}, {0x37, 0x1A}, {0x4C, 0x1A}, {0x55, 0x1A}, {0x5A, 0x1A}, {0x4D, 0x1B}, {0x3B, 0x1C}, {0x3C, 0x1C},
    {0x28, 0x02}, {0x2A, 0x02}, {0x2B, 0x02}, {0x2E, 0x02}, {0x2F, 0x02}, {0x41, 0x02}, {0x3E, 0x03}, {0x3F, 0x03},
};

const TranslationRow* RowOf(uint8_t opcode)
{
    const OpcodeRow* found = std::find_if(std::begin(kOpcodes), std::end(kOpcodes),
                                          [opcode](const OpcodeRow& row) { return row.opcode == opcode; });
    if (found == std::end(kOpcodes)) return nullptr;
    return std::find_if(std::begin(kRows), std::end(kRows),
                        [found](const TranslationRow& row) { return row.key == found->key; });
}

} // namespace

std::optional<Bytes> Rebuild(const Bytes& vendor)
{
    const TranslationRow* row = RowOf(vendor[kCommand]);
    if (row == nullptr) return std::nullopt;
    Bytes command(row->length, 0);
    for (size_t i = 0; i < command.size(); ++i) {
        if (row->at[i] != X) command[i] = vendor[static_cast<size_t>(row->at[i])];
    }
    const uint32_t transfer = ReadLe32(&vendor[kTransferLength]);
    if (row->fromTransfer == FromTransfer::ListLengthHigh) command[6] = static_cast<uint8_t>(transfer >> 16);
    if (row->fromTransfer == FromTransfer::Blocks) WriteBe(&command[7], 2, transfer / kBlockBytes);
    return command;
}

} // namespace veldrane::sim::member
