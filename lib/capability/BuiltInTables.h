// The three built-in capability tables as the library ships them. Each table
// ends with its fall-back row, the first row without a vendor name.
#pragma once

#include "capability/CapabilityRecord.h"

#include <vector>

namespace veldrane {

// Exact firmware revisions: 101 rows and the fall-back row.
std::vector<CapabilityRecord> BuiltInRevisionRows();
// Revision patterns ("?" matches any character) and vendor names: 16 rows and
// the fall-back row. Rows without key serve only the vendor-name scan and the
// lookup by vendor code.
std::vector<CapabilityRecord> BuiltInPatternRows();
// Makers of drives sold under the "ZQ" vendor identification: 5 rows and the
// fall-back row.
std::vector<CapabilityRecord> BuiltInBrandedRows();

} // namespace veldrane
