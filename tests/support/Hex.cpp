#include "support/Hex.h"

#include "sim/Bytes.h"

#include <gtest/gtest.h>

namespace veldrane::testing {

std::string Hex(const uint8_t* data, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) text += ' ';
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

std::vector<uint8_t> BytesFromHex(const char* text)
{
    sim::Bytes bytes;
    std::string why;
    if (!sim::ParseHex(text, &bytes, &why)) {
        ADD_FAILURE() << "\"" << text << "\": " << why;
        bytes.clear();
    }
    return bytes;
}

} // namespace veldrane::testing
