// The Mylex adapter's requests as the simulated machine logged them, for the
// adapter tests: request blocks written out as hex text piece by piece.
#pragma once

#include "sim/Request.h"
#include "support/Hex.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace veldrane::testing {

// n zero bytes as hex text.
inline std::string Zeros(std::size_t n)
{
    const std::vector<uint8_t> zeros(n, 0);
    return Hex(zeros);
}

// A 32-bit number as its four bytes, least significant first.
inline std::string Le32(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Hex(bytes, 4);
}

// Pieces of hex text as one text.
inline std::string Joined(std::initializer_list<std::string> pieces)
{
    std::string text;
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        if (!text.empty()) text += ' ';
        text += piece;
    }
    return text;
}

// The first length bytes a logged request sent, as hex text.
inline std::string SentHead(const sim::Request& request, std::size_t length)
{
    return Hex(request.input.data(), request.input.size() < length ? request.input.size() : length);
}

} // namespace veldrane::testing
