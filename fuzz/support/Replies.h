// The fuzzer's bytes cut into the successive replies of a device or
// controller: at every occurrence of kReplySeparator. An input without one is
// a single reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldrane::fuzz {

constexpr char kReplySeparator[] = "NEXT";
constexpr std::size_t kReplySeparatorLength = sizeof kReplySeparator - 1;

struct ReplyBytes {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

std::vector<ReplyBytes> SplitReplies(const uint8_t* data, std::size_t size);

} // namespace veldrane::fuzz
