/*
 * Splits a standard INQUIRY reply into its fields. The single bytes are read as far as the reply
 * reaches, then the additional length settles where the standard data ends, and the text fields
 * are cut there. The spans point into the caller's buffer, which must outlive the result.
 */
#include "scsi/StandardInquiry.h"

#include "common/Bytes.h"
#include "scsi/Layout.h"

#include <algorithm>

namespace veldrane {

namespace {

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
    const uint8_t peripheral = data[scsi::inquiry::kPeripheral];
    inquiry.qualifier = static_cast<uint8_t>(peripheral >> scsi::inquiry::kQualifierShift);
    inquiry.deviceType = static_cast<uint8_t>(peripheral & scsi::inquiry::kTypeMask);
    if (length > scsi::inquiry::kRemovable)
        inquiry.removable = (data[scsi::inquiry::kRemovable] & scsi::inquiry::kRemovableBit) != 0;
    if (length > scsi::inquiry::kVersion) inquiry.version = data[scsi::inquiry::kVersion];
    if (length > scsi::inquiry::kResponseFormat) {
        inquiry.responseFormat =
            static_cast<uint8_t>(data[scsi::inquiry::kResponseFormat] & scsi::inquiry::kResponseFormatMask);
    }
    if (length > scsi::inquiry::kAdditionalLength) {
        inquiry.additionalLength = data[scsi::inquiry::kAdditionalLength];
        // An additional length of 31 gives 36 bytes: vendor, product and revision are whole and
        // serial is empty. If 20 bytes came back, the length is 20 and product keeps 4 bytes. This
        // must be settled before the cuts below.
        inquiry.length = std::min<uint32_t>(length, *inquiry.additionalLength + uint32_t{scsi::inquiry::kHeaderLength});
    }
    inquiry.vendor = Cut(data, inquiry.length, scsi::inquiry::kVendor, scsi::inquiry::kVendorWidth);
    inquiry.product = Cut(data, inquiry.length, scsi::inquiry::kProduct, scsi::inquiry::kProductWidth);
    inquiry.revision = Cut(data, inquiry.length, scsi::inquiry::kRevision, scsi::inquiry::kRevisionWidth);
    inquiry.serial = Cut(data, inquiry.length, scsi::inquiry::kSerial, scsi::inquiry::kSerialWidth);
    // Cut at length, not inquiry.length: a device that returns 36 bytes but reports an additional
    // length of 0 has an empty vendor and product, yet all 24 bytes here.
    inquiry.identification =
        Cut(data, length, scsi::inquiry::kVendor, scsi::inquiry::kVendorWidth + scsi::inquiry::kProductWidth);
    return inquiry;
}

} // namespace veldrane
