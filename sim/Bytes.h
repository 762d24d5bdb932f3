// Byte buffers of the simulated machine and hex text. Little-endian fields are
// written with the shared helpers of common/Bytes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldrane::sim {

using Bytes = std::vector<uint8_t>;

// Reads hex text: pairs of hex digits, blanks allowed between bytes. False with
// *why set for anything else.
bool ParseHex(std::string_view text, Bytes* bytes, std::string* why);

// Bytes as hex text, the form ParseHex reads: "12 00 00 00 24 00", two
// upper-case digits a byte, one blank between bytes; empty for no bytes.
std::string Hex(const uint8_t* data, size_t size);
std::string Hex(const Bytes& bytes);

// Copies text into bytes [offset, offset + width), blank-padded.
void PutPadded(Bytes& bytes, size_t offset, size_t width, std::string_view text);

// The CRC-32 of IEEE 802.3 (the one zlib's crc32 computes): polynomial
// 04C11DB7h taken bit-reversed, register starting all ones, result inverted.
uint32_t Crc32(const uint8_t* data, size_t size);

} // namespace veldrane::sim
