// Command descriptor blocks: the bytes a command moves in its data phase, and
// the blocks the library builds itself.
#pragma once

#include <array>
#include <cstdint>

namespace veldrane {

// Bytes the command moves in its data phase, by operation code. Bytes beyond
// cdbLength count as zero.
uint32_t DataPhaseLength(const uint8_t* cdb, uint32_t cdbLength);

constexpr uint32_t kProbeInquiryLength = 240;
// INQUIRY with allocation length 240.
constexpr std::array<uint8_t, 6> kProbeInquiryCdb = {0x12, 0x00, 0x00, 0x00, 0xF0, 0x00};

} // namespace veldrane
