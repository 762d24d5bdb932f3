/*
 * Turns kernel-written text into typed values by cutting views of the caller's bytes into lines
 * and fields and checking each piece. Decimal numbers all end in Digits, which holds the range
 * check; the callers differ in how much blank space they take off first. A parser of one value
 * returns nothing at the first mismatch, while the table parsers drop the line and go on with the
 * next. The views point into the caller's text, so what outlives a call is copied into strings.
 */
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
    // Without this, an empty piece such as the target in "2:0::1" would read as 0.
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so value never wraps even when maximum is UINT64_MAX. With
        // maximum 255 and value 25, digit 5 gives (255 - 5) / 10 = 25 and passes, while digit 6
        // gives 24 and is refused.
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

// The lines of a table, the last one with or without its newline.
std::vector<std::string_view> Lines(std::string_view content)
{
    // Empty lines inside the text are kept as empty views, but a final newline adds none:
    // "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        lines.push_back(content.substr(0, end));
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    }
    return lines;
}

// The fields of a line split at each of the separators; with `runs` a run of
// them separates two fields and none are empty, else every one separates.
std::vector<std::string_view> Fields(std::string_view line, std::string_view separators, bool runs)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find_first_of(separators, start);
        // When a separator ends the line, start equals the line's size here; substr allows that
        // and yields an empty last field. "a  b" split at blanks gives "a", "", "b" without runs
        // and "a", "b" with it.
        const std::string_view field = line.substr(start, end == std::string_view::npos ? end : end - start);
        if (!runs || !field.empty()) fields.push_back(field);
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

std::optional<MountLine> ParseMountLine(std::string_view line)
{
    // id, parent id, device, root, mount point, options, then the optional
    // fields up to the separator, then type, source and super options.
    constexpr std::size_t kFixedFields = 6;
    const std::vector<std::string_view> fields = Fields(line, " ", false);
    // An empty field means a doubled, leading or trailing blank. Refusing it here also ensures
    // that the mount point and source below are not empty.
    for (std::string_view field : fields) {
        if (field.empty()) return std::nullopt;
    }
    // The search starts behind the six fixed fields, so a "-" among those is not taken for the
    // separator.
    std::size_t separator = kFixedFields;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // Type and source must follow the separator: with it at index 6, at least 9 fields are needed.
    // A line with no separator fails here too, as the index has then run to the end.
    if (separator + 2 >= fields.size()) return std::nullopt;
    // Both ids are checked for their form and then dropped.
    if (!Digits(fields[0], UINT32_MAX) || !Digits(fields[1], UINT32_MAX)) return std::nullopt;
    std::optional<DeviceNumber> device = ParseDeviceNumber(fields[2]);
    std::optional<std::string> mountPoint = DecodeOctalEscapes(fields[4]);
    std::optional<std::string> source = DecodeOctalEscapes(fields[separator + 2]);
    // Calling front() is valid because decoding a field that is not empty yields at least one byte
    // or nothing at all.
    if (!device || !mountPoint || !source || mountPoint->front() != '/') return std::nullopt;
    return MountLine{*device, std::move(*mountPoint), std::move(*source)};
}

std::optional<SwapLine> ParseSwapLine(std::string_view line)
{
    const std::vector<std::string_view> fields = Fields(line, " \t", true);
    // The heading has five fields as well; it falls out because its second one is neither of these
    // two words.
    if (fields.size() != 5 || (fields[1] != "partition" && fields[1] != "file")) return std::nullopt;
    if (!Digits(fields[2], UINT64_MAX) || !Digits(fields[3], UINT64_MAX) || !ParseSigned(fields[4])) {
        return std::nullopt;
    }
    std::optional<std::string> path = DecodeOctalEscapes(fields[0]);
    if (!path || path->front() != '/') return std::nullopt;
    return SwapLine{std::move(*path)};
}

} // namespace

std::string AttributeLine(std::string_view content, std::size_t limit)
{
    // The limit is applied before the newline is looked for, so a longer line is cut. Leading
    // blanks stay, unlike in the number parsers.
    std::string_view line = FirstLine(content.substr(0, limit));
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t maximum)
{
    // Text after the first newline is ignored, so "12\n34" reads as 12, while "12 34" fails on the
    // inner blank.
    return Digits(Trimmed(FirstLine(text)), maximum);
}

std::optional<int32_t> ParseSigned(std::string_view text)
{
    std::string_view trimmed = Trimmed(FirstLine(text));
    const bool negative = !trimmed.empty() && trimmed.front() == '-';
    if (negative) trimmed.remove_prefix(1);
    // The negative side reaches one further: 2147483648 is accepted after a minus and refused
    // without it. Digits takes no blanks or second sign, so "- 5" and "--5" fail.
    std::optional<uint64_t> magnitude = Digits(trimmed, negative ? uint64_t{INT32_MAX} + 1 : uint64_t{INT32_MAX});
    if (!magnitude) return std::nullopt;
    // Negated in 64 bits, because the magnitude 2147483648 does not fit int32_t until it carries
    // its sign.
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(*magnitude)) : static_cast<int32_t>(*magnitude);
}

std::optional<uint32_t> ParseHostName(std::string_view name)
{
    constexpr std::string_view kPrefix = "host";
    // A name shorter than the prefix gives a shorter view, which simply compares unequal. "host"
    // alone passes here and fails in Digits.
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
        // The first three parts need a colon behind them and the last must have none: "1:2:3"
        // fails at its third part, "1:2:3:4:5" at its fourth.
        if ((i < 3) != (colon != std::string_view::npos)) return std::nullopt;
        // With no colon left, substr takes the whole rest, which is the lun; it alone may use 64
        // bits.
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
        // Explicit ranges keep the answer independent of the locale. A dot or slash is refused
        // like any other character.
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

std::optional<DeviceNumber> ParseDeviceNumber(std::string_view text)
{
    const std::string_view trimmed = Trimmed(FirstLine(text));
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::optional<uint64_t> major = Digits(trimmed.substr(0, colon), UINT32_MAX);
    // A second colon ends up in this part and fails as a non-digit, so "8:1:2" is refused.
    std::optional<uint64_t> minor = Digits(trimmed.substr(colon + 1), UINT32_MAX);
    if (!major || !minor) return std::nullopt;
    return DeviceNumber{static_cast<uint32_t>(*major), static_cast<uint32_t>(*minor)};
}

std::optional<std::string> DecodeOctalEscapes(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            decoded += text[i];
            continue;
        }
        // Near the end of the text this view is shorter than three, which the size test catches
        // before a digit is read.
        const std::string_view digits = text.substr(i + 1, 3);
        if (digits.size() != 3 || !IsOctalDigit(digits[0]) || !IsOctalDigit(digits[1]) || !IsOctalDigit(digits[2]) ||
            digits[0] > '3') {
            return std::nullopt;
        }
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. The limit of 3 on the first digit keeps
        // the sum within a byte: "\377" is 255.
        decoded += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        // Skips the three digits; the loop's own step passes the backslash.
        i += 3;
    }
    return decoded;
}

std::vector<MountLine> ParseMountInfo(std::string_view content)
{
    std::vector<MountLine> mounts;
    for (std::string_view line : Lines(content)) {
        // The mounts keep the order of the table, and a refused line leaves no gap or mark.
        if (std::optional<MountLine> mount = ParseMountLine(line)) mounts.push_back(std::move(*mount));
    }
    return mounts;
}

std::vector<SwapLine> ParseSwaps(std::string_view content)
{
    std::vector<SwapLine> swaps;
    for (std::string_view line : Lines(content)) {
        if (std::optional<SwapLine> swap = ParseSwapLine(line)) swaps.push_back(std::move(*swap));
    }
    return swaps;
}

} // namespace veldrane::linux_host
