/*
 * Extracts the revision key from INQUIRY bytes and compares keys and vendor names with table rows.
 * The functions keep no state, and FindVendorName returns a pointer into the caller's rows, valid
 * only as long as those are.
 */
#include "capability/InquiryMatch.h"

#include "common/Text.h"

#include <cstring>

namespace veldrane {

namespace {

// With length 0 the data pointer is not touched, so it may be null.
uint8_t ByteAt(const uint8_t* data, std::size_t length, std::size_t at) { return at < length ? data[at] : 0; }

bool IsFiller(uint8_t byte) { return byte == ' ' || byte == 0; }

} // namespace

void RevisionKeyOf(const uint8_t* inquiry, std::size_t length, char key[kRevisionKeyLength + 1])
{
    bool revisionGiven = false;
    for (std::size_t i = 0; i < kRevisionKeyLength; ++i) {
        if (!IsFiller(ByteAt(inquiry, length, kRevisionOffset + i))) revisionGiven = true;
    }
    std::size_t first = kRevisionOffset;
    if (!revisionGiven) {
        // Some drives put their revision at the end of the product identification.
        std::size_t last = kRevisionOffset;
        while (last > 0 && IsFiller(ByteAt(inquiry, length, last))) --last;
        // If the last non-filler byte is at 27, the key is bytes 24 to 27; the test for 3 keeps
        // the subtraction from wrapping below zero.
        first = last >= kRevisionKeyLength - 1 ? last - (kRevisionKeyLength - 1) : 0;
    }
    for (std::size_t i = 0; i < kRevisionKeyLength; ++i) key[i] = static_cast<char>(ByteAt(inquiry, length, first + i));
    key[kRevisionKeyLength] = 0;
}

bool PatternMatches(const char* pattern, const char* text, std::size_t textLength)
{
    for (std::size_t i = 0; pattern[i]; ++i) {
        // This check must come before text[i] is read, as text need not be terminated.
        if (i >= textLength) return false;
        if (pattern[i] != '?' && pattern[i] != text[i]) return false;
    }
    return true;
}

const CapabilityRecord* FindVendorName(const uint8_t* data, std::size_t length, std::size_t from, std::size_t to,
                                       const CapabilityRecord* rows, std::size_t count)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (std::size_t at = from; at < to && at < length; ++at) {
        // Position outranks row order: a name found earlier in the data wins even if its row comes
        // later.
        for (std::size_t r = 0; r < count; ++r) {
            const char* name = rows[r].vendorName;
            if (name && StartsWithIgnoringCase(text + at, length - at, name)) return &rows[r];
        }
    }
    return nullptr;
}

} // namespace veldrane
