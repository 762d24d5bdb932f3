/*
 * Converts between bytes and hex text, fills fixed-width text fields and computes a CRC-32. The
 * functions share no state.
 */
#include "sim/Bytes.h"

namespace veldrane::sim {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Blanks may separate pairs but not split one: "4 1" fails at character 0. Empty text succeeds
// with no bytes; on failure the pairs already read stay in bytes.
bool ParseHex(std::string_view text, Bytes* bytes, std::string* why)
{
    bytes->clear();
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        // The length test comes first, so a lone last digit is refused before text[i + 1] is read.
        if (i + 1 >= text.size() || HexDigit(c) < 0 || HexDigit(text[i + 1]) < 0) {
            *why = "hex text needs pairs of hex digits (offending text at character " + std::to_string(i) + ")";
            return false;
        }
        bytes->push_back(static_cast<uint8_t>(HexDigit(c) * 16 + HexDigit(text[i + 1])));
        i += 2;
    }
    return true;
}

std::string Hex(const uint8_t* data, size_t size)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 3);
    for (size_t i = 0; i < size; ++i) {
        if (i > 0) text += ' ';
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

// Longer text is cut at width and no terminator is added: "AB" in width 4 gives 41 42 20 20.
void PutPadded(Bytes& bytes, size_t offset, size_t width, std::string_view text)
{
    for (size_t i = 0; i < width; ++i) {
        bytes.at(offset + i) = i < text.size() ? static_cast<uint8_t>(text[i]) : static_cast<uint8_t>(' ');
    }
}

// The register starts as all ones and is inverted at the end, so empty input gives 0.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    constexpr uint32_t kReversedPolynomial = 0xEDB88320u;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Least significant bit first: each bit shifted out folds in the polynomial.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? kReversedPolynomial : 0u);
    }
    return ~crc;
}

} // namespace veldrane::sim
