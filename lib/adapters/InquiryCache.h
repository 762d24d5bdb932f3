// The port driver's cached INQUIRY data as the host returns it: an adapter bus
// information block followed by the inquiry data entries of every bus.
#pragma once

#include "common/Status.h"

#include <cstddef>
#include <cstdint>

namespace veldrane {

constexpr uint32_t kInquiryCacheSize = 16384;

// Finds the first entry of `bus` whose target id equals target (whatever its
// LUN) in the `size` bytes returned, and copies the smaller of length and its
// data length to destination. status::kOk, status::kBadDevice for a bus beyond the cache, status::kDevNotExist when no
// entry matches. Every offset is checked against size; the walk takes at most
// as many steps as the bus announces logical units.
Status FindCachedInquiry(const uint8_t* cache, std::size_t size, uint8_t bus, uint8_t target, uint8_t* destination,
                         uint32_t length, uint32_t* copied = nullptr);

} // namespace veldrane
