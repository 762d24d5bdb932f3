// The header of a log page as LOG SENSE returns it, and where its parameters
// lie within the bytes a device returned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace veldrane {

struct LogPageHeader {
    // Byte 0, bits 0-5.
    uint8_t pageCode = 0;
    // Byte 0, bit 6 (SPF): the subpage code is that of a subpage.
    bool subpageFormat = false;
    // Byte 1, as the device sent it.
    uint8_t subpageCode = 0;
    // Bytes 2-3: the bytes of parameters that follow the header.
    uint16_t pageLength = 0;
    // The parameters: from byte 4 to where the page length ends, cut where
    // the returned bytes end.
    std::span<const uint8_t> parameters;
};

// None unless the four header bytes came back (`length` at least 4) at a
// non-null data.
std::optional<LogPageHeader> ReadLogPageHeader(const uint8_t* data, uint32_t length);

} // namespace veldrane
