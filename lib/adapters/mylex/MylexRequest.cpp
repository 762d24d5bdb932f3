/*
 * Builds Mylex request blocks and reads the replies that come back in the same bytes. A caller
 * builds a block, sends it and hands the returned byte count to MylexReplyStatus, which knows an
 * unwritten status by the value both builders preset. For a device request BoundMylexSense has to
 * run before MylexSenseLength, which checks the length against the room but not against what was
 * returned.
 */
#include "adapters/mylex/MylexRequest.h"

#include "common/Bytes.h"

#include <cstring>

namespace veldrane {

namespace {
constexpr uint32_t kHeaderLength = sizeof(win::SrbIoControl);
constexpr uint32_t kDeviceTimeout = 60; // seconds
constexpr uint32_t kControllerTimeout = 5;
constexpr uint16_t kUnwritten = 0xFFFF;
constexpr uint32_t kStatusEnd = offsetof(MylexDeviceRequest, status) + sizeof(uint16_t);
// MylexReplyStatus reads either kind of block as a controller request, which works only while both
// offsets agree.
static_assert(offsetof(MylexControllerRequest, status) == offsetof(MylexDeviceRequest, status));

win::SrbIoControl Header(uint32_t timeout, uint32_t length)
{
    win::SrbIoControl header{};
    header.headerLength = kHeaderLength;
    header.timeout = timeout;
    header.length = length;
    return header;
}
} // namespace

void BuildMylexDeviceRequest(uint8_t* block, const MylexDeviceFields& fields)
{
    MylexDeviceRequest request{};
    // Counts what follows the 28-byte header: 512 bytes of data give 512 + 148 - 28 = 632.
    request.header = Header(kDeviceTimeout, fields.transferLength + kMylexRequestLength - kHeaderLength);
    request.status = kUnwritten;
    request.command = kMylexDeviceCommand;
    // Channel 2, target 5 gives 25h. A channel above 15 would lose its high bits here, so the
    // caller has to check the range.
    request.deviceAddress = static_cast<uint8_t>((fields.channel << 4) | (fields.target & 0x0F));
    request.direction = fields.dataIn ? kMylexDataIn : kMylexDataOut;
    request.transferLength = fields.transferLength;
    request.dataAddress = fields.dataAddress;
    request.cdbLength = fields.cdbLength;
    request.senseLength = static_cast<uint8_t>(kMylexSenseRoom);
    if (fields.cdb != nullptr) {
        std::memcpy(request.cdb, fields.cdb, fields.cdbLength < kMylexCdbRoom ? fields.cdbLength : kMylexCdbRoom);
    }
    StoreRecord(block, request);
}

void BuildMylexControllerRequest(uint8_t* block, uint8_t command, uint32_t dataLength)
{
    MylexControllerRequest request{};
    request.header = Header(kControllerTimeout, dataLength + kMylexControllerLength - kHeaderLength);
    request.status = kUnwritten;
    request.command = command;
    StoreRecord(block, request);
}

bool MylexReplyStatus(const uint8_t* block, uint32_t returned, uint16_t* status)
{
    // A reply ending inside the status word is refused as a whole.
    if (returned < kStatusEnd) return false;
    const auto request = LoadRecord<MylexControllerRequest>(block);
    if (request.status == kUnwritten) return false;
    *status = request.status;
    return true;
}

void BoundMylexSense(uint8_t* block, uint32_t returned)
{
    auto request = LoadRecord<MylexDeviceRequest>(block);
    request.senseLength =
        static_cast<uint8_t>(ReturnedPart(request.senseLength, kMylexSenseRoom, kMylexSenseOffset, returned));
    // Stored back into the block because MylexSenseLength has no returned count to work from.
    StoreRecord(block, request);
}

uint32_t MylexSenseLength(const uint8_t* block)
{
    const uint8_t length = LoadRecord<MylexDeviceRequest>(block).senseLength;
    return length < kMylexSenseRoom ? length : kMylexSenseRoom;
}

} // namespace veldrane
