#include "adapters/InquiryCache.h"

#include "common/Bytes.h"
#include "common/Status.h"

#include <cstring>

namespace veldrane {

namespace {
constexpr std::size_t kBusTableOffset = 4;
constexpr std::size_t kBusEntrySize = 8;
constexpr std::size_t kEntryHeaderSize = 12;
} // namespace

uint32_t FindCachedInquiry(const uint8_t* cache, std::size_t size, uint8_t bus, uint8_t target,
                           uint8_t* destination, uint32_t length, uint32_t* copied)
{
    if (copied) *copied = 0;
    if (size < 1 || bus >= cache[0]) return status::kBadDevice;
    const std::size_t busEntry = kBusTableOffset + kBusEntrySize * bus;
    if (busEntry + kBusEntrySize > size) return status::kBadDevice;
    const uint32_t units = cache[busEntry];
    std::size_t offset = ReadLe32(cache + busEntry + 4);
    for (uint32_t step = 0; step < units; ++step) {
        if (offset == 0 || offset > size || size - offset < kEntryHeaderSize) break;
        const uint8_t* entry = cache + offset;
        if (entry[1] == target) {
            const std::size_t available = size - offset - kEntryHeaderSize;
            std::size_t n = ReadLe32(entry + 4);
            if (n > available) n = available;
            if (n > length) n = length;
            if (n) std::memcpy(destination, entry + kEntryHeaderSize, n);
            if (copied) *copied = static_cast<uint32_t>(n);
            return status::kOk;
        }
        offset = ReadLe32(entry + 8);
    }
    return status::kDevNotExist;
}

} // namespace veldrane
