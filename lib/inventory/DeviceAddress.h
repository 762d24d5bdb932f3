// A device address travels as one 32-bit number (adapter in bits 16-23,
// channel in bits 8-15, target in bits 0-7) and is kept inside records, lists
// and maps as three bytes in the order target, channel, adapter.
#pragma once

#include "veldrane.h"

#include <cstdint>

namespace veldrane {

inline MemberAddress ThreeByteAddress(uint32_t deviceAddress)
{
    return MemberAddress{static_cast<uint8_t>(deviceAddress), static_cast<uint8_t>(deviceAddress >> 8),
                         static_cast<uint8_t>(deviceAddress >> 16)};
}

inline uint32_t PackDeviceAddress(uint8_t adapter, uint8_t channel, uint8_t target)
{
    return (static_cast<uint32_t>(adapter) << 16) | (static_cast<uint32_t>(channel) << 8) | target;
}

} // namespace veldrane
