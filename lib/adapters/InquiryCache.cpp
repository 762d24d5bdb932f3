/*
 * Looks up a target's INQUIRY data in a block the host returned, going from the bus count to the
 * bus's record and from there along a chain of entries linked by offsets from the start of the
 * block.
 */
#include "adapters/InquiryCache.h"

#include "common/Bytes.h"
#include "common/Status.h"
#include "windows/Records.h"

#include <cstring>

namespace veldrane {

namespace {
constexpr std::size_t kBusEntrySize = sizeof(win::ScsiBusData);
constexpr std::size_t kEntryHeaderSize = sizeof(win::ScsiInquiryDataHeader);
} // namespace

Status FindCachedInquiry(const uint8_t* cache, std::size_t size, uint8_t bus, uint8_t target, uint8_t* destination,
                         uint32_t length, uint32_t* copied)
{
    if (copied) *copied = 0;
    // Buses count from 0, so a count of 2 admits bus 0 and 1.
    if (size < 1 || bus >= cache[win::kAdapterBusInfoNumberOfBuses]) return status::kBadDevice;
    const std::size_t busEntry = win::kAdapterBusInfoBusData + kBusEntrySize * bus;
    if (busEntry + kBusEntrySize > size) return status::kBadDevice;
    const auto busData = LoadRecord<win::ScsiBusData>(cache + busEntry);
    std::size_t offset = busData.inquiryDataOffset;
    for (uint32_t step = 0; step < busData.numberOfLogicalUnits; ++step) {
        // Offset 0 ends the chain. Testing offset > size first keeps the unsigned subtraction from
        // wrapping to a huge value.
        if (offset == 0 || offset > size || size - offset < kEntryHeaderSize) break;
        const auto entry = LoadRecord<win::ScsiInquiryDataHeader>(cache + offset);
        if (entry.targetId == target) {
            const std::size_t available = size - offset - kEntryHeaderSize;
            std::size_t n = entry.inquiryDataLength;
            // An entry announcing 36 bytes with only 20 left in the cache yields 20, or fewer if
            // length is smaller.
            if (n > available) n = available;
            if (n > length) n = length;
            if (n) std::memcpy(destination, cache + offset + kEntryHeaderSize, n);
            if (copied) *copied = static_cast<uint32_t>(n);
            return status::kOk;
        }
        offset = entry.nextInquiryDataOffset;
    }
    return status::kDevNotExist;
}

} // namespace veldrane
