/*
 * Measures, copies and compares zero-terminated texts and byte ranges without reading past a given
 * bound or terminator. The copy for terminated texts takes its length from BoundedLength and
 * leaves the rest to the range copy. The comparisons fold case through Lower, which changes A to Z
 * only and so does not depend on the locale.
 */
#include "common/Text.h"

#include <cstring>

namespace veldrane {

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

std::size_t BoundedLength(const char* text, std::size_t limit)
{
    if (text == nullptr) return 0;
    const void* end = std::memchr(text, 0, limit);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : limit;
}

void CopyTerminated(char* field, std::size_t width, const char* text, std::size_t textLength)
{
    if (width == 0) return;
    // One byte stays reserved for the terminator: width 8 and a text of 10 give n = 7 and one
    // zero.
    std::size_t n = textLength < width - 1 ? textLength : width - 1;
    // A null text has length 0 and never reaches memcpy.
    if (n) std::memcpy(field, text, n);
    std::memset(field + n, 0, width - n);
}

void CopyTerminated(char* field, std::size_t width, const char* text)
{
    CopyTerminated(field, width, text, BoundedLength(text, width));
}

bool StartsWithIgnoringCase(const char* text, const char* prefix)
{
    for (; *prefix; ++prefix, ++text) {
        if (*text == 0 || Lower(*text) != Lower(*prefix)) return false;
    }
    return true;
}

bool StartsWithIgnoringCase(const char* text, std::size_t textLength, const char* prefix)
{
    for (std::size_t i = 0; prefix[i]; ++i) {
        if (i >= textLength || Lower(text[i]) != Lower(prefix[i])) return false;
    }
    return true;
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) return false;
    }
    // Equal only if both texts ended together; "ab" against "abc" compares 0 with 'c'.
    return *a == *b;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

} // namespace veldrane
