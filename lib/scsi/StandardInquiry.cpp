#include "scsi/StandardInquiry.h"

#include "common/Bytes.h"
#include "scsi/Layout.h"

#include <algorithm>

namespace veldrane {

namespace {

namespace field = scsi::inquiry;

// The bytes of a field of `width` at `offset` that lie within the first `end`.
std::span<const uint8_t> Cut(const uint8_t* data, uint32_t end, size_t offset, size_t width)
{
    const auto at = static_cast<uint32_t>(offset);
    const uint32_t n = ReturnedPart(static_cast<uint32_t>(width), static_cast<uint32_t>(width), at, end);
    return n == 0 ? std::span<const uint8_t>() : std::span<const uint8_t>(data + at, n);
}

} // namespace

StandardInquiry ReadStandardInquiry(const uint8_t* data, uint32_t length)
{
    StandardInquiry inquiry;
    if (data == nullptr || length == 0) return inquiry;
    inquiry.bytes = std::span<const uint8_t>(data, length);
    inquiry.length = length;
    const uint8_t peripheral = data[field::kPeripheral];
    inquiry.qualifier = static_cast<uint8_t>(peripheral >> field::kQualifierShift);
    inquiry.deviceType = static_cast<uint8_t>(peripheral & field::kTypeMask);
    if (length > field::kRemovable) inquiry.removable = (data[field::kRemovable] & field::kRemovableBit) != 0;
    if (length > field::kVersion) inquiry.version = data[field::kVersion];
    if (length > field::kResponseFormat) {
        inquiry.responseFormat = static_cast<uint8_t>(data[field::kResponseFormat] & field::kResponseFormatMask);
    }
    if (length > field::kAdditionalLength) {
        inquiry.additionalLength = data[field::kAdditionalLength];
        inquiry.length = std::min<uint32_t>(length, *inquiry.additionalLength + uint32_t{field::kHeaderLength});
    }
    inquiry.vendor = Cut(data, inquiry.length, field::kVendor, field::kVendorWidth);
    inquiry.product = Cut(data, inquiry.length, field::kProduct, field::kProductWidth);
    inquiry.revision = Cut(data, inquiry.length, field::kRevision, field::kRevisionWidth);
    inquiry.serial = Cut(data, inquiry.length, field::kSerial, field::kSerialWidth);
    inquiry.identification = Cut(data, length, field::kVendor, field::kVendorWidth + field::kProductWidth);
    return inquiry;
}

} // namespace veldrane
