// The request of the IDAC controllers' RAID driver (windows/IdacRequests.h) as
// plain functions over the bytes of the adapter's transfer buffer: the 64-byte
// request, the 32-byte sense area behind it and the data area from byte 96.
#pragma once

#include "common/Status.h"

#include <cstdint>

namespace veldrane {

struct IdacCommand {
    bool dataIn = true;
    uint8_t channel = 0;
    uint8_t target = 0;
    const uint8_t* cdb = nullptr;
    uint32_t cdbLength = 0;  // 1..16
    uint32_t dataLength = 0; // as the request declares it
    uint32_t busAddress = 0; // bus address of the request's first byte
};

// Zeroes the 96 bytes of request and sense area at raw and fills the request:
// length 64, the address, FFh, the block and its length, a sense room of 32,
// the direction's flags, the data length, the time-out (FORMAT UNIT sent in
// 7500, WRITE BUFFER sent out 600, else 5) and the bus addresses of the data
// area (raw + 96) and the sense area (raw + 64).
void BuildIdacRequest(uint8_t* raw, const IdacCommand& command);

// The outcome of a request the driver answered: the device status byte for
// completion 1 or 18, status::kDirectAccessHandle for 10 (no device there), status::kIoDevice when the driver left
// the completion code 0, else the completion code.
Status IdacOutcome(const uint8_t* raw);

// The sense bytes the driver reports, at most the sense area's 32.
uint32_t IdacSenseLength(const uint8_t* raw);

} // namespace veldrane
