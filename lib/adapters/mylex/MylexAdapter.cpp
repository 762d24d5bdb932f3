#include "adapters/mylex/MylexAdapter.h"

#include "adapters/ControllerCount.h"
#include "adapters/DevicePaths.h"
#include "adapters/mylex/MylexRequest.h"
#include "common/Bytes.h"
#include "host/Host.h"
#include "scsi/CommandBlocks.h"
#include "windows/ControlCodes.h"

#include <cstddef>
#include <cstring>

namespace veldrane {

namespace {
constexpr uint8_t kHighestAddress = 0x0F;
// Completion statuses of a device request for which no device answers; the
// port driver fails the call itself with the same two numbers.
constexpr uint16_t kNoDevice = 14;
constexpr uint16_t kNoDeviceEither = 15;
constexpr Status kCallNoDevice = Status::Host(kNoDevice);
constexpr Status kCallNoDeviceEither = Status::Host(kNoDeviceEither);

// A device request's status: no device answering is status::kDirectAccessHandle.
Status FromController(Status result)
{
    const bool none = result == Status::Device(kNoDevice) || result == Status::Device(kNoDeviceEither) ||
                      result == kCallNoDevice || result == kCallNoDeviceEither;
    return none ? status::kDirectAccessHandle : result;
}
} // namespace

MylexAdapter::MylexAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize)
    : Adapter(context, port, transferSize)
{
    maxTargets_ = kTargetsPerBus;
    if (bufferCapacity_ > kMylexBufferCapacity) bufferCapacity_ = kMylexBufferCapacity;
}

MylexAdapter::~MylexAdapter() { static_cast<void>(MylexAdapter::Close()); } // nothing to report to

Status MylexAdapter::Open()
{
    if (handle_.IsOpen()) return status::kOk;
    char path[kDevicePathRoom];
    PortPath(path, sizeof path, portNumber_);
    Status result = handle_.Open(path, kAccessRead | kAccessWrite);
    if (result != status::kOk) {
        static_cast<void>(handle_.Close()); // the open's error is what counts
        return result;
    }
    // Taken and counted in one step, so adapters opening on several threads
    // never share a number.
    controllerNumber_ = context_.openControllers.Take();
    uint8_t data[kMylexOpenDataLength] = {static_cast<uint8_t>(controllerNumber_)};
    if (ControllerCommand(kMylexSetControllerNumber, data, sizeof data) == status::kOk) {
        uint8_t enquiry[kMylexOpenDataLength] = {};
        // Only asked for the driver's sake: the adapter opens whatever it answers.
        static_cast<void>(ControllerCommand(kMylexControllerEnquiry, enquiry, sizeof enquiry));
    }
    ScanBuses(nullptr);
    return status::kOk;
}

Status MylexAdapter::Close()
{
    const Status result = handle_.Close();
    if (result == status::kOk && controllerNumber_ != kNoControllerNumber) context_.openControllers.Give();
    controllerNumber_ = kNoControllerNumber;
    return result;
}

uint8_t* MylexAdapter::GetBuffer(uint32_t allocate)
{
    if (allocate) EnsureRawBuffer(kBufferHeaderSize);
    uint8_t* raw = RawBuffer();
    return raw ? raw + kMylexRequestLength : nullptr;
}

bool MylexAdapter::GetControllerData(uint8_t** data, uint32_t* length)
{
    return SenseArea(data, length, kMylexSenseOffset, &MylexSenseLength);
}

Status MylexAdapter::CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return DeviceRequest(channel, target, cdb, cdbLength, true);
}

Status MylexAdapter::CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return DeviceRequest(channel, target, cdb, cdbLength, false);
}

Status MylexAdapter::DeviceRequest(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn)
{
    const uint32_t length = DataPhaseLength(cdb, cdbLength);
    // A command out sends what the caller already put into the data area.
    uint8_t* data = GetBuffer(dataIn ? 1 : 0);
    if (data == nullptr) return status::kNotEnoughMemory;
    if (cdb == nullptr || cdbLength == 0 || cdbLength > kMylexCdbRoom) return status::kBadArgument;
    // (channel << 4) | (target & 0Fh) would name another device.
    if (channel > kHighestAddress || target > kHighestAddress) return status::kDirectAccessHandle;
    if (length > bufferCapacity_) return status::kDataTooLong;
    const uint32_t address = context_.host.ToBusAddress(data);
    if (address == 0) return status::kNotEnoughMemory; // no bus address left for the data area

    uint8_t* raw = RawBuffer();
    std::memset(raw, 0, dataIn ? bufferCapacity_ + kBufferHeaderSize : kMylexRequestLength);
    MylexDeviceFields fields;
    fields.channel = channel;
    fields.target = target;
    fields.cdb = cdb;
    fields.cdbLength = static_cast<uint8_t>(cdbLength);
    fields.dataIn = dataIn;
    fields.transferLength = static_cast<uint16_t>(length);
    fields.dataAddress = address;
    BuildMylexDeviceRequest(raw, fields);
    const uint32_t size = length + kMylexRequestLength;
    uint32_t returned = 0;
    Status result = handle_.Control(win::kIoctlScsiMiniport, raw, size, size, &returned);
    BoundMylexSense(raw, returned);
    if (result != status::kOk) return FromController(result);
    uint16_t completion = 0;
    if (!MylexReplyStatus(raw, returned, &completion)) return status::kIoDevice;
    if (dataIn) return FromController(Status::Device(completion));
    // The controller reports in the transfer length how much of the data the
    // disk took.
    return DataOutResult(FromController(Status::Device(completion)), length, raw, returned,
                         offsetof(MylexDeviceRequest, transferLength), sizeof(uint16_t));
}

Status MylexAdapter::ControllerCommand(uint8_t command, uint8_t* data, uint32_t length)
{
    if (length > kMylexControllerDataRoom || (data == nullptr && length != 0)) return status::kBadArgument;
    uint8_t block[kMylexControllerLength + kMylexControllerDataRoom];
    BuildMylexControllerRequest(block, command, length);
    if (length != 0) std::memcpy(block + kMylexControllerLength, data, length);
    const uint32_t size = kMylexControllerLength + length;
    uint32_t returned = 0;
    const Status result = handle_.Control(win::kIoctlScsiMiniport, block, size, size, &returned);
    if (result != status::kOk) return result;
    uint16_t completion = 0;
    if (!MylexReplyStatus(block, returned, &completion)) return status::kIoDevice;
    if (completion != 0) return Status::Device(completion);
    const uint32_t back = ReturnedPart(length, length, kMylexControllerLength, returned);
    if (back != 0) std::memcpy(data, block + kMylexControllerLength, back);
    return status::kOk;
}

} // namespace veldrane
