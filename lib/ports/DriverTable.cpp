/*
 * Classifies a driver service name by scanning the table's patterns from the first row on. The
 * first match wins, and a name without one gets the number of a row whose adapter class still
 * applies.
 */
#include "ports/DriverTable.h"

#include <cstring>

namespace veldrane {

namespace {

constexpr std::size_t kComparedLength = 16;

bool RowMatches(const char* pattern, const char* name, std::size_t length)
{
    if (std::strlen(pattern) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (pattern[i] == '?') continue;
        // Bit 5 is the case bit of ASCII letters; the comparison ignores it.
        if (((static_cast<unsigned char>(pattern[i]) ^ static_cast<unsigned char>(name[i])) & 0xDF) != 0) return false;
    }
    return true;
}

} // namespace

const DriverRow& DriverRowAt(DriverTable table, uint32_t row) { return row < table.size() ? table[row] : table.back(); }

uint32_t LookupDriver(DriverTable table, const char* name, bool* matched)
{
    // Only the first 16 characters of the name count, so a longer name matches a 16-character
    // pattern by its start, and a pattern beyond 16 matches nothing.
    std::size_t length = 0;
    while (length < kComparedLength && name[length] != 0) ++length;
    const uint32_t end = static_cast<uint32_t>(table.size() - 1);
    uint32_t row = 0;
    for (; row < end && table[row].name != nullptr; ++row) {
        if (RowMatches(table[row].name, name, length)) break;
    }
    if (matched) *matched = row < end && table[row].name != nullptr;
    return row;
}

} // namespace veldrane
