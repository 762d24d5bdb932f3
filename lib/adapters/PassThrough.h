// The host's SCSI pass-through request (SCSI_PASS_THROUGH, 32-bit layout) as
// plain functions over the bytes of a transfer buffer: the 44-byte block at its
// start, the 32-byte sense area behind it and the data area at byte 160.
#pragma once

#include "windows/Records.h"

#include <cstdint>

namespace veldrane {

constexpr uint32_t kPassThroughLength = sizeof(win::ScsiPassThrough);
constexpr uint32_t kPassThroughSenseOffset = kPassThroughLength;
constexpr uint32_t kPassThroughSenseRoom = 32;
constexpr uint32_t kPassThroughDataOffset = 160;
constexpr uint32_t kPassThroughTimeout = 5000; // seconds
constexpr uint32_t kPassThroughMaxCdb = sizeof(win::ScsiPassThrough::cdb);

struct PassThroughRequest {
    uint8_t pathId = 0;
    uint8_t targetId = 0;
    uint8_t lun = 0;
    uint8_t cdbLength = 0; // the CdbLength field
    const uint8_t* cdb = nullptr;
    uint32_t cdbBytes = 0; // bytes of cdb copied into the block, at most 16
    bool dataIn = false;
    uint32_t transferLength = 0;
};

// Zeroes the first 44 bytes of block and fills the request: Length 44,
// SenseInfoLength 32, TimeOutValue 5000, DataBufferOffset 160,
// SenseInfoOffset 44, the CDB.
void BuildPassThrough(uint8_t* block, const PassThroughRequest& request);

// The sizes of the control call: a data-in request sends the block and takes
// back the header and the data; a data-out request sends the data behind the
// header and takes back the header.
void PassThroughSizes(bool dataIn, uint32_t transferLength, uint32_t* inSize, uint32_t* outSize);

// After the control call: bounds the block's SenseInfoLength byte by the sense
// area and by the bytes the host returned behind the block (0 when the call
// failed), so that later reads of the sense stay inside what was answered.
void BoundPassThroughSense(uint8_t* block, uint32_t returned, bool answered);

// The device's SCSI status byte of an answered request.
uint8_t PassThroughStatus(const uint8_t* block);
// The sense bytes of the last request, at most 32.
uint32_t PassThroughSenseLength(const uint8_t* block);

} // namespace veldrane
