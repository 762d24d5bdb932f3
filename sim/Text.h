// Text helpers: the host compares names without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace veldrane::sim {

// The upper-case form under which names are kept and compared.
std::string UpperAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// The text between double quotes, as messages name what they refuse.
std::string Quoted(std::string_view text);

} // namespace veldrane::sim
