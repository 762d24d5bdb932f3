// The fixed table of port drivers the library knows, and the lookup that
// classifies a driver service name into an adapter family.
#pragma once

#include <cstdint>

namespace veldrane {

struct DriverRow {
    const char* name;   // service name pattern; "?" matches any character; null ends the table
    const char* vendor; // null when the row names no vendor
    uint32_t adapterClass;
};

// Number of rows including the end row.
uint32_t DriverRowCount();
const DriverRow& DriverRowAt(uint32_t row);

// Row of the first entry whose name matches; the end row's number when none
// does (matched is then false).
uint32_t LookupDriver(const char* name, bool* matched);

} // namespace veldrane
