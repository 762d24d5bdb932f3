#include "host/linux/SysfsText.h"

namespace veldrane::linux_host {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Digits only, no sign, no blanks.
std::optional<uint64_t> Digits(std::string_view text, uint64_t maximum)
{
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (value > (maximum - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string_view FirstLine(std::string_view content)
{
    const std::size_t end = content.find('\n');
    return end == std::string_view::npos ? content : content.substr(0, end);
}

} // namespace

std::string AttributeLine(std::string_view content, std::size_t limit)
{
    std::string_view line = FirstLine(content.substr(0, limit));
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t maximum)
{
    return Digits(Trimmed(FirstLine(text)), maximum);
}

std::optional<int32_t> ParseSigned(std::string_view text)
{
    std::string_view trimmed = Trimmed(FirstLine(text));
    const bool negative = !trimmed.empty() && trimmed.front() == '-';
    if (negative) trimmed.remove_prefix(1);
    std::optional<uint64_t> magnitude = Digits(trimmed, negative ? uint64_t{INT32_MAX} + 1 : uint64_t{INT32_MAX});
    if (!magnitude) return std::nullopt;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(*magnitude)) : static_cast<int32_t>(*magnitude);
}

std::optional<uint32_t> ParseHostName(std::string_view name)
{
    constexpr std::string_view kPrefix = "host";
    if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    std::optional<uint64_t> number = Digits(name.substr(kPrefix.size()), UINT32_MAX);
    if (!number) return std::nullopt;
    return static_cast<uint32_t>(*number);
}

std::optional<DeviceAddress> ParseDeviceName(std::string_view name)
{
    uint64_t parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::size_t colon = name.find(':');
        if ((i < 3) != (colon != std::string_view::npos)) return std::nullopt;
        std::optional<uint64_t> value = Digits(name.substr(0, colon), i < 3 ? UINT32_MAX : UINT64_MAX);
        if (!value) return std::nullopt;
        parts[i] = *value;
        name = i < 3 ? name.substr(colon + 1) : std::string_view{};
    }
    return DeviceAddress{static_cast<uint32_t>(parts[0]), static_cast<uint32_t>(parts[1]),
                         static_cast<uint32_t>(parts[2]), parts[3]};
}

bool IsPlainNodeName(std::string_view name)
{
    if (name.empty() || name.size() > 32) return false;
    for (char c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

} // namespace veldrane::linux_host
