// Standard INQUIRY data for the capability tests: fields placed by offset, every
// other byte zero, blanks in the identification fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace veldrane::testing {

struct DriveIdentity {
    DriveIdentity(std::string vendorId, std::string productId, std::string revisionLevel, std::string tailText = "",
                  std::size_t tailOffset = 36, std::size_t dataLength = 96)
        : vendor(std::move(vendorId)), product(std::move(productId)), revision(std::move(revisionLevel)),
          tail(std::move(tailText)), tailAt(tailOffset), length(dataLength)
    {
    }

    std::string vendor;   // bytes 8-15
    std::string product;  // bytes 16-31
    std::string revision; // bytes 32-35; blanks when empty
    std::string tail;     // placed at tailAt, e.g. a maker's name in the vendor-specific bytes
    std::size_t tailAt;
    std::size_t length;
};

inline void Place(std::vector<uint8_t>& data, std::size_t at, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width && at + i < data.size(); ++i) {
        data[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : static_cast<uint8_t>(' ');
    }
}

inline std::vector<uint8_t> InquiryOf(const DriveIdentity& drive)
{
    std::vector<uint8_t> data(drive.length, 0);
    if (data.size() > 4) data[4] = static_cast<uint8_t>(std::min<std::size_t>(drive.length - 5, 255));
    Place(data, 8, drive.vendor, 8);
    Place(data, 16, drive.product, 16);
    Place(data, 32, drive.revision, 4);
    Place(data, drive.tailAt, drive.tail, drive.tail.size());
    return data;
}

} // namespace veldrane::testing
