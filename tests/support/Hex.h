// Byte buffers as hex text and back, so tests compare bytes and a failure
// shows them readably.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/Bytes.h"

namespace veldrane::testing {

// "12 00 00 00 24 00" (sim/Bytes.h). Two buffers are equal exactly when their
// texts are.
using sim::Hex;

// The bytes of hex text: pairs of hex digits, blanks allowed between bytes.
// Text of any other kind fails the test and gives no bytes.
std::vector<uint8_t> BytesFromHex(const char* text);

} // namespace veldrane::testing
