// Driver file contents that carry a version text the way a version resource
// places a string value.
#pragma once

#include <string_view>

#include "sim/Bytes.h"

namespace veldrane::sim {

// Filler, the UTF-16LE key "FileVersion", its zero unit, two padding bytes, the
// version as UTF-16LE with a zero unit, filler. version is ASCII.
Bytes VersionBlob(std::string_view version);

} // namespace veldrane::sim
