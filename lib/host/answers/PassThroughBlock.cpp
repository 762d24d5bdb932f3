/*
 * Checks a pass-through request and writes its reply into the caller's output buffer.
 * ReadPassThrough copies the block and derives direction, length and data pointer from it;
 * WritePassThroughReply then uses the offsets in that copy without checking them again, so it must
 * only get a command that was accepted. The dataOut pointer refers into the input buffer, which
 * has to stay alive while the command is in use.
 */
#include "host/answers/PassThroughBlock.h"

#include <algorithm>
#include <cstring>

#include "common/Bytes.h"

namespace veldrane {

namespace {

using win::ScsiPassThrough;

constexpr uint32_t kBlockLength = sizeof(ScsiPassThrough);
constexpr uint32_t kMaxCdbLength = sizeof(ScsiPassThrough::cdb);

bool Acceptable(const ScsiPassThrough& block, uint32_t inSize, uint32_t outSize)
{
    if (block.length != kBlockLength || outSize < kBlockLength) return false;
    if (block.cdbLength == 0 || block.cdbLength > kMaxCdbLength || block.dataIn > win::kScsiIoctlDataUnspecified) {
        return false;
    }
    // Added in 64 bits, since an offset near the 32-bit limit would otherwise wrap to a small end
    // and pass the check.
    const uint64_t senseEnd = uint64_t{block.senseInfoOffset} + block.senseInfoLength;
    // An area that starts inside the block would overwrite the reply header. With a sense length
    // of 0 the offset is ignored.
    if (block.senseInfoLength != 0 && (block.senseInfoOffset < kBlockLength || senseEnd > outSize)) return false;
    const uint32_t length = block.dataTransferLength;
    // The data offset goes unchecked here; DirectionOf answers None for both cases, so no data is
    // moved through it.
    if (length == 0 || block.dataIn == win::kScsiIoctlDataUnspecified) return true;
    const uint64_t dataEnd = uint64_t{block.dataBufferOffset} + length;
    if (block.dataBufferOffset < kBlockLength) return false;
    // Data read from the device lands in the output and data to send comes from the input, so each
    // is measured against its own buffer.
    return dataEnd <= (block.dataIn == win::kScsiIoctlDataIn ? outSize : inSize);
}

PassThroughDirection DirectionOf(const ScsiPassThrough& block)
{
    if (block.dataTransferLength == 0) return PassThroughDirection::None;
    if (block.dataIn == win::kScsiIoctlDataIn) return PassThroughDirection::In;
    return block.dataIn == win::kScsiIoctlDataOut ? PassThroughDirection::Out : PassThroughDirection::None;
}

} // namespace

bool ReadPassThrough(const uint8_t* in, uint32_t inSize, uint32_t outSize, PassThroughCommand* command)
{
    if (in == nullptr || inSize < kBlockLength) return false;
    command->block = LoadRecord<ScsiPassThrough>(in);
    if (!Acceptable(command->block, inSize, outSize)) return false;
    command->direction = DirectionOf(command->block);
    command->transferLength = command->direction == PassThroughDirection::None ? 0 : command->block.dataTransferLength;
    command->dataOut = command->direction == PassThroughDirection::Out ? in + command->block.dataBufferOffset : nullptr;
    return true;
}

uint32_t WritePassThroughReply(const PassThroughCommand& command, const PassThroughOutcome& outcome, uint8_t* out)
{
    const ScsiPassThrough& block = command.block;
    // Works on copies of the block, so storing the reply is correct even when out is the input's
    // own buffer.
    ScsiPassThrough reply = block;
    reply.scsiStatus = outcome.scsiStatus;
    reply.senseInfoLength = static_cast<uint8_t>(
        outcome.sense != nullptr ? std::min<uint32_t>(block.senseInfoLength, outcome.senseLength) : 0);
    if (reply.senseInfoLength != 0) std::memmove(out + block.senseInfoOffset, outcome.sense, reply.senseInfoLength);
    const uint32_t moved = std::min(outcome.moved, command.transferLength);
    const bool dataIn = command.direction == PassThroughDirection::In;
    uint8_t* data = out + block.dataBufferOffset;
    if (dataIn && moved != 0 && outcome.dataIn != nullptr && outcome.dataIn != data) {
        std::memmove(data, outcome.dataIn, moved);
    }
    reply.dataTransferLength = command.direction == PassThroughDirection::None ? 0 : moved;
    StoreRecord(out, reply);
    uint32_t returned = kBlockLength;
    // The count runs from the start of out to the end of the furthest filled area, gaps included.
    // With 36 bytes moved to offset 96 and 18 sense bytes at offset 64, the ends are 132 and 82,
    // and 132 is returned.
    if (dataIn) returned = block.dataBufferOffset + moved;
    if (reply.senseInfoLength != 0) returned = std::max(returned, block.senseInfoOffset + reply.senseInfoLength);
    return returned;
}

} // namespace veldrane
