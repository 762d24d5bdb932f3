/*
 * Cuts the input in one pass without copying, so the replies point into data and are valid only as
 * long as it is.
 */
#include "fuzz/support/Replies.h"

#include <cstring>

namespace veldrane::fuzz {

std::vector<ReplyBytes> SplitReplies(const uint8_t* data, std::size_t size)
{
    std::vector<ReplyBytes> replies;
    std::size_t start = 0;
    for (std::size_t at = 0; at + kReplySeparatorLength <= size;) {
        if (std::memcmp(data + at, kReplySeparator, kReplySeparatorLength) == 0) {
            // Neighbouring separators give an empty reply: aNEXTNEXTb becomes a, an empty one and
            // b.
            replies.push_back({data + start, at - start});
            at += kReplySeparatorLength;
            start = at;
        } else {
            ++at;
        }
    }
    // Added even when nothing is left, so the result has at least one entry.
    replies.push_back({data + start, size - start});
    return replies;
}

} // namespace veldrane::fuzz
