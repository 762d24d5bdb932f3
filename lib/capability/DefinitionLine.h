// One line of the definitions file "ZQExtDef.txt": a key, then a number that
// becomes the flags of the row the key selects. Plain functions over the bytes
// of the line, which need not be terminated; a zero byte is an ordinary
// character here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrane {

// Room of the line buffer: longer lines are read in pieces of this many
// characters, each piece taken as a line of its own.
constexpr std::size_t kDefinitionLineRoom = 127;

struct DefinitionLine {
    bool usable = false;       // false: the line changes nothing
    std::size_t keyLength = 0; // the key is the line's first keyLength characters
    uint32_t value = 0;
};

// The key runs from the start of the line to the first blank or tab or the end
// of the line (a line feed belongs to it). The value is the number that starts
// at the first decimal digit after the key, 0 when there is none. A line is not
// usable when its key is empty (it starts with a blank or tab) or when its
// number does not fit in 32 bits.
DefinitionLine ParseDefinitionLine(const char* line, std::size_t length);

// Reads an unsigned number the way the C library's strtoul does with base 0,
// starting at a digit: "0x" or "0X" and a hexadecimal digit select base 16, a
// leading 0 base 8, anything else base 10; reading stops at the first character
// that is not a digit of the base. False when the number exceeds 32 bits.
bool ReadUnsigned(const char* text, std::size_t length, uint32_t* value);

} // namespace veldrane
