/*
 * Expands references in one pass from left to right; inserted values are not scanned again.
 */
#include "sim/host/Environment.h"

#include "sim/Text.h"

namespace veldrane::sim {

std::string ExpandReferences(std::string_view text, const EnvironmentVariables& variables)
{
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            result += text[i++];
            continue;
        }
        std::string_view name = text.substr(i + 1, close - i - 1);
        const std::string* value = nullptr;
        for (const auto& variable : variables) {
            // There is no early exit, so the last of several equal names wins. The empty name in
            // "%%" matches nothing and stays as written.
            if (!name.empty() && EqualsIgnoreCase(variable.first, name)) value = &variable.second;
        }
        result += value != nullptr ? *value : std::string(text.substr(i, close - i + 1));
        i = close + 1;
    }
    return result;
}

} // namespace veldrane::sim
