/*
 * Lays out a pass-through request in a transfer buffer, works out the sizes of its control call,
 * and reads status and sense length back from the same block. BuildPassThrough comes before the
 * call, and BoundPassThroughSense follows it before the sense length is used.
 */
#include "adapters/PassThrough.h"

#include "common/Bytes.h"

#include <cstring>

namespace veldrane {

void BuildPassThrough(uint8_t* block, const PassThroughRequest& request)
{
    win::ScsiPassThrough fields{};
    fields.length = static_cast<uint16_t>(kPassThroughLength);
    fields.pathId = request.pathId;
    fields.targetId = request.targetId;
    fields.lun = request.lun;
    fields.cdbLength = request.cdbLength;
    fields.senseInfoLength = static_cast<uint8_t>(kPassThroughSenseRoom);
    fields.dataIn = request.dataIn ? 1 : 0;
    fields.dataTransferLength = request.transferLength;
    fields.timeOutValue = kPassThroughTimeout;
    fields.dataBufferOffset = kPassThroughDataOffset;
    fields.senseInfoOffset = kPassThroughSenseOffset;
    if (request.cdb != nullptr) {
        // At most 16 bytes are copied; after a 10-byte command the last 6 stay zero from the
        // initialisation.
        std::memcpy(fields.cdb, request.cdb,
                    request.cdbBytes < kPassThroughMaxCdb ? request.cdbBytes : kPassThroughMaxCdb);
    }
    StoreRecord(block, fields);
}

// For 512 bytes, a command in sends 44 and takes back up to 672 (160 + 512); a command out sends
// 672 and takes back 160.
void PassThroughSizes(bool dataIn, uint32_t transferLength, uint32_t* inSize, uint32_t* outSize)
{
    *inSize = dataIn ? kPassThroughLength : transferLength + kPassThroughDataOffset;
    *outSize = dataIn ? transferLength + kPassThroughDataOffset : kPassThroughDataOffset;
}

void BoundPassThroughSense(uint8_t* block, uint32_t returned, bool answered)
{
    auto fields = LoadRecord<win::ScsiPassThrough>(block);
    // The request itself stored 32 in this byte, so after a failed call it would still announce 32
    // sense bytes that nobody wrote.
    fields.senseInfoLength = static_cast<uint8_t>(
        ReturnedPart(fields.senseInfoLength, kPassThroughSenseRoom, kPassThroughSenseOffset, answered ? returned : 0));
    StoreRecord(block, fields);
}

uint8_t PassThroughStatus(const uint8_t* block) { return LoadRecord<win::ScsiPassThrough>(block).scsiStatus; }

uint32_t PassThroughSenseLength(const uint8_t* block)
{
    const uint8_t length = LoadRecord<win::ScsiPassThrough>(block).senseInfoLength;
    // The byte can hold up to 255, so the cap keeps readers inside the 32-byte area.
    return length < kPassThroughSenseRoom ? length : kPassThroughSenseRoom;
}

} // namespace veldrane
