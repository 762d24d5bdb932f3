#include "sim/controllers/mylex/MylexController.h"

#include <algorithm>
#include <cstddef>

#include "common/Bytes.h"
#include "common/Status.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"
#include "windows/MylexRequests.h"

namespace veldrane::sim {

namespace {

using win::mylex::ControllerRequest;
using win::mylex::DeviceRequest;

// Every request: the SRB_IO_CONTROL header, the completion status the
// controller writes and the command code.
namespace request {
constexpr uint32_t kHeaderLength = sizeof(win::SrbIoControl);
constexpr size_t kLength = offsetof(win::SrbIoControl, length); // the bytes behind the header
constexpr size_t kStatus = offsetof(DeviceRequest, status);
constexpr size_t kCommand = offsetof(DeviceRequest, command);
static_assert(kStatus == offsetof(ControllerRequest, status) && kCommand == offsetof(ControllerRequest, command));
} // namespace request

// A direct device request: the request proper, then its data area.
namespace device {
constexpr uint8_t kCommand = win::mylex::kDeviceCommand;
constexpr size_t kAddress = offsetof(DeviceRequest, deviceAddress); // channel in bits 4-7, target in bits 0-3
constexpr size_t kDirection = offsetof(DeviceRequest, direction);
constexpr size_t kTransferLength = offsetof(DeviceRequest, transferLength);
constexpr size_t kDataAddress = offsetof(DeviceRequest, dataAddress); // a bus address
constexpr size_t kCdbLength = offsetof(DeviceRequest, cdbLength);
constexpr size_t kSenseLength = offsetof(DeviceRequest, senseLength);
constexpr size_t kCdb = offsetof(DeviceRequest, cdb);
constexpr size_t kCdbRoom = sizeof(DeviceRequest::cdb);
constexpr size_t kSense = offsetof(DeviceRequest, sense);
constexpr size_t kSenseRoom = sizeof(DeviceRequest::sense);
constexpr size_t kData = sizeof(DeviceRequest);
constexpr uint8_t kIn = win::mylex::kDataIn;
constexpr uint8_t kOut = win::mylex::kDataOut;
} // namespace device

// A controller request: the request proper, then its data.
namespace controller {
constexpr size_t kData = sizeof(ControllerRequest);
constexpr uint32_t kDataRoom = win::mylex::kDataRoom;
constexpr uint8_t kSetNumber = 0xA0;
constexpr uint8_t kEnquiry = 0x3D;
} // namespace controller

// Completion statuses beside a device's SCSI status byte.
constexpr uint16_t kNoDevice = 0x0E;         // nothing answers at the address
constexpr uint16_t kDeviceGone = 0x0F;       // the device there stopped answering
constexpr uint16_t kInvalidCommand = 0x0104; // a controller command it does not have
constexpr uint16_t kOtherNumber = 0x0105;    // A0h with a number that is not the controller's

// A reply: the request with what the controller wrote into it, and how many
// of its bytes come back.
struct Reply {
    Bytes bytes;
    uint32_t returned = 0;
};

void SetStatus(Reply& reply, uint16_t status) { WriteLe16(&reply.bytes[request::kStatus], status); }

const MylexFaultSpec* FaultFor(const MylexControllerSpec& described, uint8_t command)
{
    for (const MylexFaultSpec& fault : described.faults) {
        if (!fault.command || *fault.command == command) return &fault;
    }
    return nullptr;
}

// A device request's direction for the log.
DataDirection DirectionOf(const uint8_t* in)
{
    if (ReadLe16(in + device::kTransferLength) == 0) return DataDirection::None;
    return in[device::kDirection] == device::kIn ? DataDirection::In : DataDirection::Out;
}

// Whether the device request and its data fit the buffers, and its data
// address is the bus address of its own data area.
bool AcceptableDevice(const MachineState& state, const ControlCall& call)
{
    const uint32_t transfer = ReadLe16(call.in + device::kTransferLength);
    const uint64_t size = uint64_t{device::kData} + transfer;
    if (call.inSize < size || call.outSize < size) return false;
    if (ReadLe32(call.in + request::kLength) != size - request::kHeaderLength) return false;
    const uint8_t direction = call.in[device::kDirection];
    const uint8_t cdbLength = call.in[device::kCdbLength];
    if ((direction != device::kIn && direction != device::kOut) || cdbLength == 0 || cdbLength > device::kCdbRoom) {
        return false;
    }
    return transfer == 0 || state.busAddresses.FromBus(ReadLe32(call.in + device::kDataAddress)) ==
                                static_cast<const void*>(call.in + device::kData);
}

// Runs the request's block on the disk at its address.
Status RunDeviceRequest(MachineState& state, uint32_t port, const ControlCall& call, Reply& reply)
{
    const uint8_t* in = call.in;
    const uint32_t transfer = ReadLe16(in + device::kTransferLength);
    const bool dataIn = in[device::kDirection] == device::kIn;
    reply.returned = device::kData;
    DeviceUnit* disk =
        MemberOnPort(state, port, static_cast<uint8_t>(in[device::kAddress] >> 4), in[device::kAddress] & 0x0F);
    if (disk == nullptr || disk->Vanished()) {
        SetStatus(reply, disk == nullptr ? kNoDevice : kDeviceGone);
        reply.bytes[device::kSenseLength] = 0;
        return status::kOk;
    }
    const Bytes cdb(in + device::kCdb, in + device::kCdb + in[device::kCdbLength]);
    const Bytes dataOut = dataIn ? Bytes{} : Bytes(in + device::kData, in + device::kData + transfer);
    const CommandOutcome outcome = RunCommand(*disk, cdb, dataOut, dataIn ? transfer : 0, state.elapsedMilliseconds);
    if (!outcome.hostError.Ok()) return outcome.hostError;
    SetStatus(reply, outcome.status);
    const size_t sense = std::min(outcome.sense.size(), device::kSenseRoom);
    reply.bytes[device::kSenseLength] = static_cast<uint8_t>(sense);
    std::copy_n(outcome.sense.begin(), sense, reply.bytes.begin() + device::kSense);
    if (dataIn) {
        std::copy(outcome.data.begin(), outcome.data.end(), reply.bytes.begin() + device::kData);
        reply.returned += static_cast<uint32_t>(outcome.data.size());
    } else {
        // The transfer length comes back as the bytes the disk took.
        WriteLe16(&reply.bytes[device::kTransferLength], static_cast<uint16_t>(DataOutMoved(outcome, transfer)));
    }
    return status::kOk;
}

// A0h takes the controller number in its first data byte, 3Dh answers the
// enquiry: byte 0 the number of channels of the port; both give their data
// back.
void RunControllerRequest(const MachineState& state, uint32_t port, const MylexControllerSpec& described, Reply& reply)
{
    const uint8_t command = reply.bytes[request::kCommand];
    const size_t length = reply.bytes.size() - controller::kData;
    reply.returned = static_cast<uint32_t>(reply.bytes.size());
    if (command == controller::kSetNumber) {
        const bool other = described.number && (length == 0 || reply.bytes[controller::kData] != *described.number);
        SetStatus(reply, other ? kOtherNumber : 0);
    } else if (command == controller::kEnquiry) {
        std::fill(reply.bytes.begin() + controller::kData, reply.bytes.end(), 0);
        if (length != 0) reply.bytes[controller::kData] = static_cast<uint8_t>(state.Port(port)->buses.size());
        SetStatus(reply, 0);
    } else {
        SetStatus(reply, kInvalidCommand);
    }
}

// A fault's change to the reply.
void ApplyFault(const MylexFaultSpec& fault, const uint8_t* in, Reply& reply)
{
    if (fault.replyBytes) reply.returned = std::min(reply.returned, *fault.replyBytes);
    if (fault.statusUnwritten) std::copy_n(in + request::kStatus, 2, reply.bytes.begin() + request::kStatus);
    if (fault.senseLength && in[request::kCommand] == device::kCommand) {
        reply.bytes[device::kSenseLength] = *fault.senseLength;
    }
}

} // namespace

Status MylexMiniport(MachineState& state, const DeviceName& port, ControlCall& call)
{
    const MylexControllerSpec& described = *state.Port(port.number)->controller->mylex;
    if (call.inSize < controller::kData || ReadLe32(call.in) != request::kHeaderLength)
        return status::kInvalidParameter;
    const uint8_t command = call.in[request::kCommand];
    if (command == device::kCommand) {
        if (call.inSize < device::kData) return status::kInvalidParameter;
        const size_t logged = std::min<size_t>(call.in[device::kCdbLength], device::kCdbRoom);
        call.request->command.assign(call.in + device::kCdb, call.in + device::kCdb + logged);
        call.request->direction = DirectionOf(call.in);
        call.request->transferLength = ReadLe16(call.in + device::kTransferLength);
        call.request->dataOffset = device::kData;
        if (!AcceptableDevice(state, call)) return status::kInvalidParameter;
    } else {
        const uint32_t length = ReadLe32(call.in + request::kLength);
        const uint64_t size = uint64_t{request::kHeaderLength} + length;
        const uint32_t proper = controller::kData - request::kHeaderLength;
        if (length < proper || length > proper + controller::kDataRoom || call.inSize < size || call.outSize < size) {
            return status::kInvalidParameter;
        }
    }

    // Everything is read from the input; the output may be the same buffer.
    Reply reply;
    const uint32_t size = command == device::kCommand ? device::kData + ReadLe16(call.in + device::kTransferLength)
                                                      : request::kHeaderLength + ReadLe32(call.in + request::kLength);
    reply.bytes.assign(call.in, call.in + size);
    const MylexFaultSpec* fault = FaultFor(described, command);
    if (fault && fault->hostError) return Status::Host(*fault->hostError);
    if (fault && fault->status) {
        SetStatus(reply, *fault->status);
        if (command == device::kCommand) reply.bytes[device::kSenseLength] = 0;
        reply.returned = size;
    } else if (command == device::kCommand) {
        const Status error = RunDeviceRequest(state, port.number, call, reply);
        if (!error.Ok()) return error;
    } else {
        RunControllerRequest(state, port.number, described, reply);
    }
    if (fault) ApplyFault(*fault, call.in, reply);
    std::copy_n(reply.bytes.begin(), reply.returned, call.out);
    call.returned = reply.returned;
    return status::kOk;
}

std::vector<DeviceUnit> MylexMembers(const ControllerSpec& controller, uint32_t port)
{
    return MemberDiskUnits(controller.mylex->members, port);
}

} // namespace veldrane::sim
