// Names by number: a table of rows searched in order, the first match wins.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrane {

struct NamedNumber {
    uint32_t number;
    const char* name;
};

// The name of number in table, or `missing` when no row has it.
template <std::size_t N>
const char* NameIn(const NamedNumber (&table)[N], uint32_t number, const char* missing = nullptr)
{
    for (const NamedNumber& row : table) {
        if (row.number == number) return row.name;
    }
    return missing;
}

} // namespace veldrane
