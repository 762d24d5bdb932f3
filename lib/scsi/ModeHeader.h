// The mode parameter header of MODE SENSE(6) data, and where the block
// descriptors and pages behind it lie within the bytes a device returned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace veldrane {

struct ModeHeader {
    // Byte 0: the bytes of mode data that follow it.
    uint8_t dataLength = 0;
    uint8_t mediumType = 0;
    // Byte 2: for a disk, WP in bit 7 and DPOFUA in bit 4.
    uint8_t deviceSpecific = 0;
    uint8_t blockDescriptorLength = 0;
    // Where the first page starts: behind the header and the block
    // descriptors, wherever that lies.
    uint32_t pageOffset = 0;
    // The block descriptors (bytes 4 on, as many as their length says) and
    // the pages from pageOffset on, each cut where the returned bytes end;
    // empty when they start beyond them. The mode data length does not cut
    // them: it is the reader's to weigh.
    std::span<const uint8_t> blockDescriptors;
    std::span<const uint8_t> pages;
};

// None unless the four header bytes came back (`length` at least 4) at a
// non-null data.
std::optional<ModeHeader> ReadModeHeader6(const uint8_t* data, uint32_t length);

} // namespace veldrane
