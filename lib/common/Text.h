// Bounded copies of zero-terminated texts into fixed-width fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veldrane {

// Length of text, looking at no more than `limit` bytes.
std::size_t BoundedLength(const char* text, std::size_t limit);

// Copies text into a field of `width` bytes: at most width - 1 characters, then
// zeros up to the end of the field. Nothing is written when width is 0.
void CopyTerminated(char* field, std::size_t width, const char* text);

// The same, but the source is a byte range that need not be terminated.
void CopyTerminated(char* field, std::size_t width, const char* text, std::size_t textLength);

// ASCII comparison of the first `count` characters, ignoring letter case.
bool StartsWithIgnoringCase(const char* text, const char* prefix);
// The same over a byte range that need not be terminated: false when the range
// is shorter than the prefix.
bool StartsWithIgnoringCase(const char* text, std::size_t textLength, const char* prefix);
bool EqualsIgnoringCase(const char* a, const char* b);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace veldrane
