// Conversions between volume masks and letters.
#include "volumes/VolumeMap.h"

namespace veldrane {

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

uint32_t LetterBit(char letter)
{
    return 1u << ((static_cast<uint32_t>(static_cast<unsigned char>(Upper(letter))) - 'A') & 31u);
}

Status DecodeDriveMask(uint32_t mask, char* text, uint32_t length)
{
    if (length == 0) return status::kOk;
    if (text == nullptr) return status::kBadArgument;
    uint32_t pos = 0;
    for (uint32_t bit = 0; bit < 32 && pos < length; ++bit) {
        if (!(mask & (1u << bit))) continue;
        // A letter needs its colon and room for what ends the text after it;
        // a letter that does not fit whole is left out.
        if (length - pos < 3) break;
        text[pos++] = static_cast<char>('A' + bit);
        text[pos++] = ':';
        text[pos++] = ' ';
    }
    text[pos > 0 ? pos - 1 : 0] = 0;
    return status::kOk;
}

uint32_t EncodeDriveLabel(const char* label)
{
    if (label == nullptr || label[0] == 0) return 0;
    const char letter = Upper(label[0]);
    if (letter < 'A' || letter > 'Z') return 0;
    if (label[1] != 0 && label[1] != ':') return 0;
    return 1u << (letter - 'A');
}

} // namespace veldrane
