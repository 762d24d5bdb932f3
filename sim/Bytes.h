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

// Copies text into bytes [offset, offset + width), blank-padded.
void PutPadded(Bytes& bytes, size_t offset, size_t width, std::string_view text);

} // namespace veldrane::sim
