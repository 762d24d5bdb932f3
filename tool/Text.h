// Character tests and text copies of the tool. Letters and digits are ASCII,
// tested on the byte's unsigned value, whatever the C library's locale says.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace ombrelix {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsLetter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The lower-case form of an ASCII letter; any other byte unchanged.
inline char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text of a record's fixed-width field: up to its first zero, at most the
// whole field when it holds none.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    const void* zero = std::memchr(field, 0, N);
    return std::string(field, zero != nullptr ? static_cast<const char*>(zero) - field : N);
}

// Copies text into a slot of N bytes: at most N - 1 characters, the rest
// zeros, so the slot is always terminated.
template <std::size_t N>
void CopyToSlot(char (&slot)[N], const char* text, std::size_t length)
{
    const std::size_t kept = length < N - 1 ? length : N - 1;
    std::memset(slot, 0, N);
    if (kept > 0) std::memcpy(slot, text, kept);
}

} // namespace ombrelix
