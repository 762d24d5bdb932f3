/*
 * Lays out the controller's requests over raw bytes and reads back no more of an answer than
 * really arrived. Each builder fills a zeroed request, presets its status to the unwritten mark
 * and stores it at the start of the buffer. Once the driver has answered, status and sense are
 * judged against the returned byte count. Settle a pass-through before asking for its sense
 * length, because settling is what cuts that length to the bytes that came back.
 */
#include "adapters/ami/AmiRequest.h"

#include "common/Bytes.h"
#include "windows/AmiRequests.h"

#include <cstddef>
#include <cstring>

namespace veldrane {

namespace {

using namespace win::ami;

constexpr uint8_t kFormatUnit = 0x04;
constexpr uint8_t kWriteBuffer = 0x3B;

// size includes the header itself, so it must be at least kHeaderLength; a smaller one would wrap
// the unsigned length.
win::SrbIoControl HeaderFor(uint32_t size, uint32_t controlCode)
{
    win::SrbIoControl header{};
    header.headerLength = kHeaderLength;
    header.timeout = kNoTimeout;
    header.controlCode = controlCode;
    header.length = size - kHeaderLength;
    return header;
}

uint8_t FlagsFor(const AmiCommand& command)
{
    uint8_t flags = kFlagRequestSense;
    // The opcode alone does not choose a time-out class, the direction must match too: WRITE
    // BUFFER with dataIn set keeps the plain flags.
    if (command.dataIn && command.cdb[0] == kFormatUnit) flags |= kTimeoutClassFormat;
    if (!command.dataIn && command.cdb[0] == kWriteBuffer) flags |= kTimeoutClassDownload;
    return flags;
}

} // namespace

void BuildAmiPassThrough(uint8_t* raw, const AmiCommand& command)
{
    PassThroughRequest request{};
    request.header = HeaderFor(command.requestSize, command.dataIn ? kControlDataIn : kControlDataOut);
    request.command = kCommandPassThrough;
    request.status = kStatusUnwritten;
    request.flags = FlagsFor(command);
    request.channel = command.channel;
    request.target = command.target;
    // A longer block is cut to the room in the request, and cdb must point to at least that many
    // bytes.
    const uint32_t length = command.cdbLength < kMaxCdbLength ? command.cdbLength : kMaxCdbLength;
    std::memcpy(request.cdb, command.cdb, length);
    request.cdbLength = static_cast<uint8_t>(length);
    request.senseLength = static_cast<uint8_t>(kSenseRoom);
    request.dataAddress = command.dataAddress;
    request.dataLength = command.dataLength;
    StoreRecord(raw, request);
}

uint8_t SettleAmiPassThrough(uint8_t* raw, uint32_t returned)
{
    auto request = LoadRecord<PassThroughRequest>(raw);
    constexpr uint32_t senseAt = offsetof(PassThroughRequest, sense);
    // With 10 bytes returned behind the sense offset and a claimed length of 32, the length
    // settles at 10.
    const uint32_t behind = returned > senseAt ? returned - senseAt : 0;
    uint32_t length = returned > offsetof(PassThroughRequest, senseLength) ? request.senseLength : 0;
    if (length > behind) length = behind;
    if (length > kSenseRoom) length = kSenseRoom;
    request.senseLength = static_cast<uint8_t>(length);
    StoreRecord(raw, request);
    return AmiReturnedStatus(raw, returned);
}

uint32_t AmiSenseLength(const uint8_t* raw)
{
    const uint8_t length = LoadRecord<PassThroughRequest>(raw).senseLength;
    return length < kSenseRoom ? length : kSenseRoom;
}

void BuildAmiConfigRequest(uint8_t* buffer, uint32_t size, uint8_t command, uint8_t subCommand)
{
    ConfigRequest request{};
    request.header = HeaderFor(size, 0);
    request.command = command;
    request.status = kStatusUnwritten;
    request.subCommand = subCommand;
    StoreRecord(buffer, request);
}

uint8_t AmiReturnedStatus(const uint8_t* buffer, uint32_t returned)
{
    constexpr uint32_t statusAt = offsetof(ConfigRequest, status);
    // Both requests keep their status at the same offset, which lets this one function serve
    // either of them.
    static_assert(statusAt == offsetof(PassThroughRequest, status));
    return returned > statusAt ? buffer[statusAt] : kStatusUnwritten;
}

} // namespace veldrane
