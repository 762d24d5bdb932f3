/*
 * Small conversions for names, quoted text and hexadecimal numbers; the comparison is handed to
 * the shared helper of common/Text.h.
 */
#include "sim/Text.h"

#include <cstdio>

#include "common/Text.h"

namespace veldrane::sim {

std::string UpperAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        // Only a to z change, whatever the locale; other bytes, those from 80h up included, stay
        // as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return EqualsIgnoringCase(a, b); }

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string HexNumber(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

} // namespace veldrane::sim
