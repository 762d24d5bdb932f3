// Driver file contents that carry a version text the way a version resource
// places a string value, for hosts that make their driver files up.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace veldrane {

// Filler, the UTF-16LE key "FileVersion", its zero unit, two padding bytes, the
// version as UTF-16LE with a zero unit, filler. version is ASCII.
std::vector<uint8_t> VersionResource(std::string_view version);

} // namespace veldrane
