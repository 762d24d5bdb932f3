/*
 * Lays out the host's SCSI pass-through header as little-endian fields at fixed offsets, then
 * limits the sense length that comes back. The sense length byte is room offered before the call
 * and length received after it.
 */
#include "adapters/generic/PassThrough.h"

#include "common/Bytes.h"

#include <cstring>

namespace veldrane {

void BuildPassThrough(uint8_t* block, const PassThroughRequest& request)
{
    std::memset(block, 0, kPassThroughLength);
    WriteLe16(block, static_cast<uint16_t>(kPassThroughLength));
    block[3] = request.pathId;
    block[4] = request.targetId;
    block[5] = request.lun;
    block[6] = request.cdbLength;
    block[7] = static_cast<uint8_t>(kPassThroughSenseRoom);
    block[8] = request.dataIn ? 1 : 0;
    WriteLe32(block + 12, request.transferLength);
    WriteLe32(block + 16, kPassThroughTimeout);
    WriteLe32(block + 20, kPassThroughDataOffset);
    WriteLe32(block + 24, kPassThroughSenseOffset);
    if (request.cdb != nullptr) {
        std::memcpy(block + 28, request.cdb, request.cdbBytes < kPassThroughMaxCdb ? request.cdbBytes : kPassThroughMaxCdb);
    }
}

// Data counts only in the direction it travels. For data out, the reply still spans everything in
// front of the data area.
void PassThroughSizes(bool dataIn, uint32_t transferLength, uint32_t* inSize, uint32_t* outSize)
{
    *inSize = dataIn ? kPassThroughLength : transferLength + kPassThroughDataOffset;
    *outSize = dataIn ? transferLength + kPassThroughDataOffset : kPassThroughDataOffset;
}

void BoundPassThroughSense(uint8_t* block, uint32_t returned, bool answered)
{
    // Only bytes returned past the sense offset count: 10 such bytes cut a claimed 18 to at most
    // 10, and an unanswered call gives 0.
    uint32_t behind = answered && returned > kPassThroughSenseOffset ? returned - kPassThroughSenseOffset : 0;
    uint32_t length = block[7];
    if (length > behind) length = behind;
    if (length > kPassThroughSenseRoom) length = kPassThroughSenseRoom;
    block[7] = static_cast<uint8_t>(length);
}

} // namespace veldrane
