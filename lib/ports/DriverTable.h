// The port drivers the library knows, as one flat table, and the lookup that
// classifies a driver service name into an adapter family. The rows come from
// the adapter families (lib/registry/Families.cpp lists each family's
// drivers); the port table is handed them and numbers its ports' drivers by
// their row here.
#pragma once

#include <cstdint>
#include <span>

namespace veldrane {

// A driver as its family lists it.
struct DriverName {
    const char* name;   // service name pattern; "?" matches any character
    const char* vendor; // null when the row names no vendor
};

struct DriverRow {
    const char* name; // as DriverName; null ends the table
    const char* vendor;
    uint32_t adapterClass;
};

// The rows in order, never empty: the last one is the end row (name null,
// class SCSI: what an unlisted driver counts as).
using DriverTable = std::span<const DriverRow>;

// A port entry refers to a row in 5 bits.
constexpr std::size_t kMaxDriverRows = 32;

// The row, or the end row for a number beyond the table.
const DriverRow& DriverRowAt(DriverTable table, uint32_t row);

// Row of the first entry whose name matches; the end row's number when none
// does (matched is then false).
uint32_t LookupDriver(DriverTable table, const char* name, bool* matched);

} // namespace veldrane
