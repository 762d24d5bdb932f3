// Byte buffers as hex text and back, so tests compare bytes and a failure
// shows them readably.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veldrane::testing {

// "12 00 00 00 24 00": two upper-case digits a byte, one blank between bytes;
// empty for no bytes. Two buffers are equal exactly when their texts are.
std::string Hex(const uint8_t* data, std::size_t size);
std::string Hex(const std::vector<uint8_t>& bytes);

// The bytes of hex text: pairs of hex digits, blanks allowed between bytes.
// Text of any other kind fails the test and gives no bytes.
std::vector<uint8_t> BytesFromHex(const char* text);

} // namespace veldrane::testing
