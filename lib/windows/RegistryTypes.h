// Registry value types, values as the Windows API defines them.
#pragma once

#include <cstdint>

namespace veldrane::win {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;

} // namespace veldrane::win
