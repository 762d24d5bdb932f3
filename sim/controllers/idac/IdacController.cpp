/*
 * Answers the RAID driver's control call for a disk behind an idac port. IdacDriverRequest finds
 * the port by the device number, loads and checks the request record, turns its bus addresses into
 * buffers and logs the command. Then either a described fault answers, or RunRequest runs the
 * command block on the member disk. Sense and data go straight into the bus buffers, while
 * completion, device status and lengths travel back in the record, which is stored only when the
 * call succeeds.
 */
#include "sim/controllers/idac/IdacController.h"

#include <algorithm>
#include <cstring>

#include "common/Bytes.h"
#include "common/Status.h"
#include "host/BusAddresses.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"
#include "windows/IdacRequests.h"

namespace veldrane::sim {

namespace {

using namespace win::idac;

// The buffer at a bus address, when size bytes from it stay inside what the
// address was handed out for; else none.
uint8_t* BusBuffer(const MachineState& state, uint32_t address, uint32_t size)
{
    return static_cast<uint8_t*>(state.busAddresses.FromBus(address, size));
}

// A zero data length wins over the flags. This runs before Acceptable, so unknown flags with data
// are logged as Out even though the request is then refused.
DataDirection DirectionOf(const DriverRequest& request)
{
    if (request.dataLength == 0) return DataDirection::None;
    return request.flags == kFlagsIn ? DataDirection::In : DataDirection::Out;
}

// The flags must equal one of the two values exactly; a combination is refused. The bound on
// cdbLength also covers RunRequest, which copies that many bytes out of the record without a check
// of its own.
bool Acceptable(const DriverRequest& request)
{
    return request.length == kRequestLength && request.cdbLength != 0 && request.cdbLength <= kMaxCdbLength &&
           (request.flags == kFlagsIn || request.flags == kFlagsOut);
}

// Runs the request's block on the disk at its address; the request gets the
// completion, the device status and the sense length.
Status RunRequest(MachineState& state, uint32_t port, DriverRequest& request, uint8_t* data, uint8_t* sense)
{
    DeviceUnit* disk = MemberOnPort(state, port, request.channel, request.target);
    // Cleared first, so that an answer without a device does not return the sense length the
    // caller sent.
    request.senseLength = 0;
    // A missing disk is not a failed call: the call returns kOk and the completion code carries
    // the news.
    if (disk == nullptr || disk->Vanished()) {
        request.completion = kCompletionNoDevice;
        return status::kOk;
    }
    const bool dataIn = request.flags == kFlagsIn;
    const Bytes cdb(request.cdb, request.cdb + request.cdbLength);
    const Bytes dataOut = dataIn || data == nullptr ? Bytes{} : Bytes(data, data + request.dataLength);
    const CommandOutcome outcome =
        RunCommand(*disk, cdb, dataOut, dataIn ? request.dataLength : 0, state.elapsedMilliseconds);
    // A host error fails the whole control call, and the caller then returns without storing the
    // record.
    if (!outcome.hostError.Ok()) return outcome.hostError;
    request.completion = kCompletionGood;
    request.deviceStatus = outcome.status;
    // The sense buffer was resolved for kSenseRoom bytes only, so longer sense is cut to that.
    const size_t senseBytes = std::min<size_t>(outcome.sense.size(), kSenseRoom);
    std::copy_n(outcome.sense.begin(), senseBytes, sense);
    request.senseLength = static_cast<uint8_t>(senseBytes);
    if (dataIn && data != nullptr) {
        // A reply shorter than the buffer leaves the rest of it untouched, and dataLength keeps
        // the length asked for.
        std::copy_n(outcome.data.begin(), std::min<size_t>(outcome.data.size(), request.dataLength), data);
    } else if (!dataIn) {
        // The data length comes back as the bytes the disk took.
        request.dataLength = DataOutMoved(outcome, request.dataLength);
    }
    return status::kOk;
}

} // namespace

std::vector<DeviceUnit> IdacMembers(const ControllerSpec& controller, uint32_t port)
{
    return MemberDiskUnits(controller.idac->members, port);
}

// The index counts idac ports only, in order of port number and not of description. With idac
// ports 5 and 2 and a fiber port 3, index 0 is port 2, index 1 is port 5 and index 2 gives null.
// The result points into the machine's description.
const PortSpec* IdacPort(const MachineState& state, uint32_t index)
{
    std::vector<const PortSpec*> ports;
    for (const PortSpec& port : state.description.ports) {
        if (port.controller && port.controller->family == ControllerFamily::Idac) ports.push_back(&port);
    }
    std::sort(ports.begin(), ports.end(), [](const PortSpec* a, const PortSpec* b) { return a->number < b->number; });
    return index < ports.size() ? ports[index] : nullptr;
}

bool IdacDriverExists(const MachineState& state, uint32_t index)
{
    const PortSpec* port = IdacPort(state, index);
    return port != nullptr && port->controller->idac->driverDevice;
}

Status IdacDriverRequest(MachineState& state, const DeviceName& device, ControlCall& call)
{
    const PortSpec* port = IdacPort(state, device.number);
    if (port == nullptr) return status::kInvalidHandle;
    const IdacControllerSpec& described = *port->controller->idac;
    // Both buffers must hold a full record, since one is read and the other written whole.
    if (call.inSize < kRequestLength || call.outSize < kRequestLength) return status::kInvalidParameter;
    // Everything is read from the input before the output is written; they
    // may be one buffer.
    auto request = LoadRecord<DriverRequest>(call.in);
    // Logged before the checks, so refused requests show up too. The length is still unchecked
    // here, hence the clip to kMaxCdbLength.
    call.request->command.assign(request.cdb, request.cdb + std::min<uint32_t>(request.cdbLength, kMaxCdbLength));
    call.request->direction = DirectionOf(request);
    call.request->transferLength = request.dataLength;
    if (!Acceptable(request)) return status::kInvalidParameter;
    uint8_t* data = nullptr;
    if (request.dataLength != 0) {
        data = BusBuffer(state, request.dataAddress, request.dataLength);
        if (data == nullptr) return status::kInvalidParameter;
    }
    // Required for every request, even one whose command yields no sense.
    uint8_t* sense = BusBuffer(state, request.senseAddress, kSenseRoom);
    if (sense == nullptr) return status::kInvalidParameter;
    if (call.request->direction == DataDirection::Out) {
        // The log counts the data sent behind the request's 64 bytes.
        call.request->dataOffset = static_cast<uint32_t>(call.request->input.size());
        call.request->input.insert(call.request->input.end(), data, data + request.dataLength);
    }

    // Faults come after the checks and the logging: a malformed request is still refused as such,
    // and a faulted one is still logged. A host error takes precedence over a completion code.
    if (described.driverFault && described.driverFault->hostError)
        return Status::Host(*described.driverFault->hostError);
    if (described.driverFault && described.driverFault->completion) {
        // Apart from the completion and the cleared sense length, the record goes back as the
        // caller sent it.
        request.completion = *described.driverFault->completion;
        request.senseLength = 0;
    } else {
        const Status error = RunRequest(state, port->number, request, data, sense);
        if (!error.Ok()) return error;
    }
    StoreRecord(call.out, request);
    call.returned = kRequestLength;
    return status::kOk;
}

} // namespace veldrane::sim
