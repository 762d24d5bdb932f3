#include "adapters/ami/AmiAdapter.h"

#include "adapters/DevicePaths.h"
#include "adapters/ami/AmiRequest.h"
#include "host/Host.h"
#include "windows/AmiRequests.h"
#include "windows/ControlCodes.h"

#include <cstddef>

namespace veldrane {

namespace {
constexpr uint32_t kSenseAreaOffset = offsetof(win::ami::PassThroughRequest, sense);
} // namespace

AmiAdapter::AmiAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize)
    : HeldHandleAdapter(context, port, transferSize)
{
    maxTargets_ = kTargetsPerBus;
}

Status AmiAdapter::Open()
{
    if (handle_.IsOpen()) return status::kOk;
    char path[kDevicePathRoom];
    PortPath(path, sizeof path, portNumber_);
    const Status opened = handle_.Open(path, kAccessRead | kAccessWrite);
    if (opened != status::kOk) return opened;
    ScanBuses(nullptr);
    return status::kOk;
}

bool AmiAdapter::GetControllerData(uint8_t** data, uint32_t* length)
{
    return SenseArea(data, length, kSenseAreaOffset, &AmiSenseLength);
}

Status AmiAdapter::CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return Command(channel, target, cdb, cdbLength, true);
}

Status AmiAdapter::CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return Command(channel, target, cdb, cdbLength, false);
}

Status AmiAdapter::SendMiniport(uint8_t* buffer, uint32_t size, uint32_t* returned)
{
    return handle_.Control(win::kIoctlScsiMiniport, buffer, size, size, returned);
}

Status AmiAdapter::Command(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn)
{
    // The request's block field holds 10 bytes; a longer block would run into
    // the fields behind it. The driver reaches the data area through its bus
    // address.
    uint32_t length = 0;
    uint32_t address = 0;
    const Status checked = CheckCommand(cdb, cdbLength, win::ami::kMaxCdbLength, dataIn, &length, &address);
    if (checked != status::kOk) return checked;
    address += kHeldRequestHeaderSize;

    AmiCommand command;
    command.dataIn = dataIn;
    command.channel = channel;
    command.target = target;
    command.cdb = cdb;
    command.cdbLength = cdbLength;
    command.dataAddress = address;
    command.dataLength = length;
    // A command in always offers the whole data area; a command out sends
    // just its data.
    command.requestSize = (dataIn ? bufferCapacity_ : length) + kHeldRequestHeaderSize;
    uint8_t* raw = RawBuffer();
    BuildAmiPassThrough(raw, command);
    uint32_t returned = 0;
    const Status result = SendMiniport(raw, command.requestSize, &returned);
    if (result != status::kOk) {
        static_cast<void>(SettleAmiPassThrough(raw, 0)); // no sense from a failed call
        return result;
    }
    const uint8_t completion = SettleAmiPassThrough(raw, returned);
    if (completion == win::ami::kStatusNoDevice) return status::kDirectAccessHandle;
    if (dataIn) return Status::Device(completion);
    // The controller reports in the data length how much of the data the disk took.
    return DataOutResult(Status::Device(completion), length, raw, returned,
                         offsetof(win::ami::PassThroughRequest, dataLength), sizeof(uint32_t));
}

} // namespace veldrane
