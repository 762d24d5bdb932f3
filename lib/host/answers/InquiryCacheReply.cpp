/*
 * Builds the inquiry cache in one growing byte vector. The bus table is sized first, then the
 * units of each bus are appended and chained by offsets from the start of the cache. Resizing can
 * move the bytes, so the code keeps offsets instead of pointers and stores a header again once the
 * entry after it is known.
 */
#include "host/answers/InquiryCacheReply.h"

#include <algorithm>

#include "common/Bytes.h"
#include "windows/Records.h"

namespace veldrane {

namespace {

// Adding 3 and clearing the two low bits rounds up: 5 becomes 8, and 8 stays 8.
std::size_t AlignUp4(std::size_t value) { return (value + 3) & ~std::size_t{3}; }

} // namespace

std::vector<uint8_t> InquiryCacheReply(const std::vector<CachedBus>& buses)
{
    // The count is stored in a single byte, so buses past the 255th are left out.
    const std::size_t busCount = std::min<std::size_t>(buses.size(), 0xFF);
    std::vector<uint8_t> cache(win::kAdapterBusInfoBusData + sizeof(win::ScsiBusData) * busCount, 0);
    cache[win::kAdapterBusInfoNumberOfBuses] = static_cast<uint8_t>(busCount);
    for (std::size_t bus = 0; bus < busCount; ++bus) {
        win::ScsiBusData busData{};
        busData.initiatorBusId = buses[bus].initiatorId;
        std::size_t previousEntry = 0;
        win::ScsiInquiryDataHeader previous{};
        for (const CachedUnit& unit : buses[bus].units) {
            if (busData.numberOfLogicalUnits == 0xFF) break;
            const std::size_t entry = AlignUp4(cache.size());
            const std::size_t data = entry + sizeof(win::ScsiInquiryDataHeader);
            cache.resize(AlignUp4(data + unit.inquiry.size()), 0);
            win::ScsiInquiryDataHeader header{};
            header.pathId = static_cast<uint8_t>(bus);
            header.targetId = unit.target;
            header.lun = unit.lun;
            header.deviceClaimed = unit.claimed ? 1 : 0;
            header.inquiryDataLength = static_cast<uint32_t>(unit.inquiry.size());
            StoreRecord(&cache[entry], header);
            std::copy(unit.inquiry.begin(), unit.inquiry.end(), cache.begin() + static_cast<std::ptrdiff_t>(data));
            if (busData.numberOfLogicalUnits == 0) {
                busData.inquiryDataOffset = static_cast<uint32_t>(entry);
            } else {
                // The link is filled in only when a next entry exists, so the last entry of a bus
                // keeps offset 0.
                previous.nextInquiryDataOffset = static_cast<uint32_t>(entry);
                StoreRecord(&cache[previousEntry], previous);
            }
            previousEntry = entry;
            previous = header;
            ++busData.numberOfLogicalUnits;
        }
        // Stored last, once count and first offset are final; a bus without units keeps 0 in both.
        StoreRecord(&cache[win::kAdapterBusInfoBusData + sizeof(win::ScsiBusData) * bus], busData);
    }
    return cache;
}

} // namespace veldrane
