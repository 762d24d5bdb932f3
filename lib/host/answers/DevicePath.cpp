/*
 * Turns a device path into a kind and a number, and tests a control code against a handle's access
 * bits. ParseDevicePath cuts off the common prefix, decides drive letters first, then walks the
 * pattern table and hands what lies between prefix and suffix to DeviceNumber. For "SCSI2:" that
 * middle part is "2".
 */
#include "host/answers/DevicePath.h"

#include "common/Text.h"
#include "windows/Access.h"
#include "windows/ControlCodes.h"

namespace veldrane {

namespace {

// Device names below "\\.\": prefix, decimal number, suffix.
struct PathPattern {
    std::string_view prefix;
    std::string_view suffix;
    DeviceKind kind;
};

constexpr PathPattern kPatterns[] = {
    {"SCSI", ":", DeviceKind::ScsiPort}, {"PhysicalDrive", "", DeviceKind::PhysicalDrive},
    {"TAPE", "", DeviceKind::Tape},      {"Scanner", "", DeviceKind::Scanner},
    {"ZQN", "", DeviceKind::RaidDriver},
};

// The number in text: decimal digits without a leading zero, below 1000.
std::optional<uint32_t> DeviceNumber(std::string_view text)
{
    // Three digits at most keep the result within 999, so the sum below cannot overflow; "0"
    // passes, while "07" and an empty text do not.
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    uint32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return number;
}

} // namespace

std::optional<DeviceName> ParseDevicePath(std::string_view path)
{
    constexpr std::string_view kDevicePrefix = "\\\\.\\";
    if (path.substr(0, kDevicePrefix.size()) != kDevicePrefix) return std::nullopt;
    std::string_view name = path.substr(kDevicePrefix.size());
    // Both cases of a letter give the same number, so "c:" and "C:" compare equal; "1:" ends here
    // with nothing.
    if (name.size() == 2 && name[1] == ':') {
        char letter = name[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter >= 'A' && letter <= 'Z') return DeviceName{DeviceKind::Volume, static_cast<uint32_t>(letter)};
        return std::nullopt;
    }
    for (const PathPattern& pattern : kPatterns) {
        // Keeps prefix and suffix from overlapping: "SCSI" alone has 4 characters and needs 5, and
        // the length subtraction below would wrap.
        if (name.size() < pattern.prefix.size() + pattern.suffix.size()) continue;
        std::string_view head = name.substr(0, pattern.prefix.size());
        std::string_view tail = name.substr(name.size() - pattern.suffix.size());
        if (!EqualsIgnoringCase(head, pattern.prefix) || !EqualsIgnoringCase(tail, pattern.suffix)) continue;
        std::optional<uint32_t> number =
            DeviceNumber(name.substr(head.size(), name.size() - head.size() - tail.size()));
        if (number) return DeviceName{pattern.kind, *number};
    }
    return std::nullopt;
}

bool ControlAllowed(uint32_t code, uint32_t access)
{
    const uint32_t needed = win::ControlAccess(code);
    // A code that asks for neither right passes with any handle; one that asks for both needs both
    // bits.
    return !(((needed & win::kControlAccessRead) != 0 && (access & kGenericRead) == 0) ||
             ((needed & win::kControlAccessWrite) != 0 && (access & kGenericWrite) == 0));
}

} // namespace veldrane
