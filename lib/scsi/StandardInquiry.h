// Standard INQUIRY data as a device returns it. The standard data is as long
// as its additional length says, and never longer than what came back: a field
// whose bytes lie beyond it is absent, a text field is cut where it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace veldrane {

struct StandardInquiry {
    // Every byte returned, whatever the additional length says.
    std::span<const uint8_t> bytes;
    // Bytes of standard data present: the additional length + 5, at most the
    // bytes returned; all of them when the reply ends before byte 4.
    uint32_t length = 0;
    // Byte 0: the peripheral qualifier (bits 5-7) and device type (bits 0-4).
    std::optional<uint8_t> qualifier;
    std::optional<uint8_t> deviceType;
    // Byte 1, bit 7.
    std::optional<bool> removable;
    std::optional<uint8_t> version;
    // Byte 3, bits 0-3.
    std::optional<uint8_t> responseFormat;
    // Byte 4: the bytes of standard data that follow it.
    std::optional<uint8_t> additionalLength;
    // Vendor (8-15), product (16-31) and revision (32-35), cut where the
    // standard data ends; empty when it ends before them.
    std::span<const uint8_t> vendor;
    std::span<const uint8_t> product;
    std::span<const uint8_t> revision;
    // The vendor-specific bytes 36-55, where disks keep their serial number,
    // cut the same way.
    std::span<const uint8_t> serial;
    // Vendor and product together (bytes 8-31), cut only where the returned
    // bytes end: the name as the device sent it, even when its additional
    // length stops short of it.
    std::span<const uint8_t> identification;
};

// Reads the first `length` bytes at data; nothing of a null pointer.
StandardInquiry ReadStandardInquiry(const uint8_t* data, uint32_t length);

} // namespace veldrane
