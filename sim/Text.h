// Text helpers: the host compares names without regard to letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veldrane::sim {

// The upper-case form under which names are kept and compared.
std::string UpperAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// The text between double quotes, as messages name what they refuse.
std::string Quoted(std::string_view text);
// A number as "0x" and upper-case hex digits: "0x4D004".
std::string HexNumber(uint32_t value);

} // namespace veldrane::sim
