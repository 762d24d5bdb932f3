// READ CAPACITY(10) data as a device returns it: both fields or nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace veldrane {

struct CapacityData {
    // Bytes 0-3: the address of the last logical block.
    uint32_t lastBlock = 0;
    // Bytes 4-7: the bytes in a logical block.
    uint32_t blockLength = 0;
};

// None unless all eight bytes came back (`length` at least 8) at a non-null data.
std::optional<CapacityData> ReadCapacityData(const uint8_t* data, uint32_t length);

} // namespace veldrane
