// Log page 32h, a vendor page of three 200-byte parameters (0000h-0002h) that
// the host may read and write as one 600-byte area.
#pragma once

#include "adapters/Adapter.h"
#include "capability/CapabilityTables.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

constexpr uint32_t kLogPage32Parameters = 3;
constexpr uint32_t kLogPage32ParameterBytes = 200;
constexpr uint32_t kLogPage32Bytes = kLogPage32Parameters * kLogPage32ParameterBytes;

// status::kOk when the drive has the page, status::kScsiNotSupported when not. The capability flags decide
// when they say either; otherwise the supported log pages list. A failure of
// the capability inquiry (other than status::kNoCapability, not identified) or of that LOG
// SENSE is returned.
Status LogPage32Present(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target);

// The page's three parameters, each read by its own LOG SENSE from its
// parameter pointer, into the first `length` bytes (at most 600) of the
// destination. The first failure is returned at once.
Status ReadLogPage32(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target, uint8_t* destination,
                     uint32_t length);

// Writes the first `count` bytes (at most 600) of the source over the three
// parameters, one LOG SELECT each, zeros after the source's end. The first
// failure is returned at once; the parameters written before it stay.
Status WriteLogPage32(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target,
                      const uint8_t* source, uint32_t count);

} // namespace veldrane
