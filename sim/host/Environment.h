// Expansion of %NAME% references against the simulated environment.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrane::sim {

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Names compare without regard to case. A reference to an unknown name, and a
// "%" without a closing one, stay as written.
std::string ExpandReferences(std::string_view text, const EnvironmentVariables& variables);

} // namespace veldrane::sim
