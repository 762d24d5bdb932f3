/*
 * Splits a definitions line into a key length and a number without copying or changing the text.
 * ParseDefinitionLine finds where the number starts and leaves its base and range to ReadUnsigned.
 */
#include "capability/DefinitionLine.h"

namespace veldrane {

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of c as a digit of any base up to 16, or 16 when it is none.
uint32_t DigitValue(char c)
{
    if (IsDecimalDigit(c)) return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    return 16;
}

} // namespace

bool ReadUnsigned(const char* text, std::size_t length, uint32_t* value)
{
    uint32_t base = 10;
    std::size_t at = 0;
    if (length > 0 && text[0] == '0') {
        base = 8;
        // "0x0513" is read as 1299 and "0513" as octal 331; "0x" without a hexadecimal digit gives
        // 0, as reading stops at the x.
        if (length > 2 && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2]) < 16) {
            base = 16;
            at = 2;
        }
    }
    uint64_t number = 0;
    for (; at < length; ++at) {
        const uint32_t digit = DigitValue(text[at]);
        if (digit >= base) break;
        number = number * base + digit;
        // Checking after each digit also keeps the 64-bit sum from overflowing on long input.
        if (number > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<uint32_t>(number);
    return true;
}

DefinitionLine ParseDefinitionLine(const char* line, std::size_t length)
{
    DefinitionLine parsed;
    std::size_t keyLength = 0;
    while (keyLength < length && line[keyLength] != ' ' && line[keyLength] != '\t') ++keyLength;
    if (keyLength == 0) return parsed;
    parsed.keyLength = keyLength;

    std::size_t digit = keyLength;
    while (digit < length && !IsDecimalDigit(line[digit])) ++digit;
    // Without a digit the length is 0 and the value 0, so the line stays usable and clears the
    // row's flags.
    parsed.usable = ReadUnsigned(line + digit, length - digit, &parsed.value);
    return parsed;
}

} // namespace veldrane
