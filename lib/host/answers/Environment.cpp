/*
 * Expands percent references in one pass and answers text requests under two different length
 * conventions.
 */
#include "host/answers/Environment.h"

#include <cstring>

#include "common/Text.h"

namespace veldrane {

std::string ExpandReferences(std::string_view text, const EnvironmentVariables& variables)
{
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            result += text[i++];
            continue;
        }
        std::string_view name = text.substr(i + 1, close - i - 1);
        const std::string* value = nullptr;
        for (const auto& variable : variables) {
            // The search runs on after a match, so the last of several equal names wins. The empty
            // name in "%%" matches nothing and both signs stay.
            if (!name.empty() && EqualsIgnoringCase(std::string_view(variable.first), name)) value = &variable.second;
        }
        result += value != nullptr ? *value : std::string(text.substr(i, close - i + 1));
        // Continues behind the closing sign, so inserted values are not expanded again, and an
        // unknown "%A%" uses up both its signs.
        i = close + 1;
    }
    return result;
}

uint32_t DirectoryAnswer(const std::string& directory, char* buffer, uint32_t size)
{
    const auto length = static_cast<uint32_t>(directory.size());
    // For 10 characters, a size of 10 returns 11 and stores nothing; a size of 11 stores the text
    // and returns 10.
    if (buffer == nullptr || size <= length) return length + 1;
    CopyTerminated(buffer, size, directory.c_str());
    return length;
}

uint32_t ExpansionAnswer(const std::string& expanded, char* buffer, uint32_t size)
{
    const auto needed = static_cast<uint32_t>(expanded.size() + 1);
    if (buffer != nullptr && size >= needed) std::memcpy(buffer, expanded.c_str(), needed);
    return needed;
}

} // namespace veldrane
