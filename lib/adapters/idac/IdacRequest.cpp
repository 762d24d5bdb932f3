/*
 * Turns a SCSI command into the driver's request record at the front of a transfer buffer and
 * reads the driver's answer back from the same bytes. BuildIdacRequest runs before the buffer is
 * sent; the two readers mean something only after the driver has answered, since until then the
 * completion is 0 and the sense length is still the preset room. Nothing is kept between calls.
 */
#include "adapters/idac/IdacRequest.h"

#include "common/Bytes.h"
#include "scsi/Layout.h"
#include "windows/IdacRequests.h"

#include <algorithm>
#include <cstring>

namespace veldrane {

namespace {

using namespace win::idac;

constexpr uint32_t kTimeoutDefault = 5;
constexpr uint32_t kTimeoutFormat = 7500;
constexpr uint32_t kTimeoutDownload = 600;

uint32_t TimeoutOf(const IdacCommand& command)
{
    // Read without looking at cdbLength, so command.cdb must point to at least one byte.
    const uint8_t operation = command.cdb[0];
    if (command.dataIn && operation == scsi::opcode::kFormatUnit) return kTimeoutFormat;
    if (!command.dataIn && operation == scsi::opcode::kWriteBuffer) return kTimeoutDownload;
    return kTimeoutDefault;
}

} // namespace

void BuildIdacRequest(uint8_t* raw, const IdacCommand& command)
{
    // Stops where the data area begins, so outgoing data already placed there survives.
    std::memset(raw, 0, kDataOffset);
    DriverRequest request{};
    request.length = kRequestLength;
    request.channel = command.channel;
    request.target = command.target;
    request.fixed = kFixed;
    request.cdbLength = static_cast<uint8_t>(command.cdbLength);
    request.senseLength = kSenseRoom;
    request.flags = command.dataIn ? kFlagsIn : kFlagsOut;
    request.dataLength = command.dataLength;
    request.timeout = TimeoutOf(command);
    // With a bus address of 1000h the data lie at 1060h and the sense area at 1040h.
    request.dataAddress = command.busAddress + kDataOffset;
    request.senseAddress = command.busAddress + kSenseOffset;
    // A block shorter than the field leaves zeros behind it, because the record starts out zeroed.
    std::memcpy(request.cdb, command.cdb, std::min<uint32_t>(command.cdbLength, kMaxCdbLength));
    StoreRecord(raw, request);
}

Status IdacOutcome(const uint8_t* raw)
{
    const auto request = LoadRecord<DriverRequest>(raw);
    switch (request.completion) {
    case kCompletionGood:
    case kCompletionGoodToo:
        return Status::Device(request.deviceStatus);
    case kCompletionNoDevice:
        return status::kDirectAccessHandle;
    case 0:
        // The request is zeroed before it is sent: the driver wrote no
        // completion, which is no success.
        return status::kIoDevice;
    default:
        return Status::Device(request.completion);
    }
}

uint32_t IdacSenseLength(const uint8_t* raw)
{
    return std::min<uint32_t>(LoadRecord<DriverRequest>(raw).senseLength, kSenseRoom);
}

} // namespace veldrane
