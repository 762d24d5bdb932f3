// Expansion of %NAME% references and the length conventions of the host's
// text answers, for hosts that make their environment up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrane {

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Names compare without regard to case. A reference to an unknown name, and a
// "%" without a closing one, stay as written.
std::string ExpandReferences(std::string_view text, const EnvironmentVariables& variables);

// A directory answered like GetSystemDirectory: the length written without the
// terminator, or the room needed with it when buffer is too small.
uint32_t DirectoryAnswer(const std::string& directory, char* buffer, uint32_t size);

// An expansion answered like ExpandEnvironmentStrings: the characters needed
// with the terminator, the text stored only when it fits.
uint32_t ExpansionAnswer(const std::string& expanded, char* buffer, uint32_t size);

} // namespace veldrane
