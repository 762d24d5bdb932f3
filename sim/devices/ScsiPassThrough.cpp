#include "sim/devices/ScsiPassThrough.h"

#include <optional>

#include "common/Status.h"
#include "host/answers/PassThroughBlock.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"

namespace veldrane::sim {

namespace {

DataDirection LoggedDirection(PassThroughDirection direction)
{
    if (direction == PassThroughDirection::In) return DataDirection::In;
    return direction == PassThroughDirection::Out ? DataDirection::Out : DataDirection::None;
}

} // namespace

Status PassThrough(MachineState& state, const DeviceName& device, ControlCall& call)
{
    PassThroughCommand command;
    if (!ReadPassThrough(call.in, call.inSize, call.outSize, &command)) return status::kInvalidParameter;
    const win::ScsiPassThrough& block = command.block;
    const Bytes cdb(block.cdb, block.cdb + block.cdbLength);
    call.request->command = cdb;
    call.request->direction = LoggedDirection(command.direction);
    call.request->transferLength = block.dataTransferLength;
    call.request->dataOffset = block.dataBufferOffset;

    // A device's own path leads to its unit; a port's path names the unit by
    // its address, once the port's controller has passed the command on.
    DeviceUnit* own = device.kind == DeviceKind::ScsiPort ? nullptr : UnitAt(state, device);
    if (device.kind != DeviceKind::ScsiPort && own == nullptr) return status::kInvalidFunction;

    // Everything is read from the input; the output may be the same buffer.
    Bytes sent;
    if (command.dataOut != nullptr) sent.assign(command.dataOut, command.dataOut + command.transferLength);
    const uint32_t room = command.direction == PassThroughDirection::In ? command.transferLength : 0;
    // The port's controller sees the command first, in the whole CDB field
    // (the block holds 16 bytes whatever CdbLength says).
    const Bytes field(std::begin(block.cdb), std::end(block.cdb));
    const uint32_t port = own != nullptr ? own->port : device.number;
    std::optional<CommandOutcome> answer = ControllerAnswer(state, port, field, sent, room, &call.request->command);
    if (!answer) {
        DeviceUnit* unit = own != nullptr ? own : UnitOnPort(state, port, block.pathId, block.targetId, block.lun);
        if (unit == nullptr) return status::kInvalidParameter;
        answer = RunCommand(*unit, cdb, sent, room, state.elapsedMilliseconds);
    }
    const CommandOutcome& outcome = *answer;
    if (!outcome.hostError.Ok()) return outcome.hostError;

    PassThroughOutcome reply;
    reply.scsiStatus = outcome.status;
    reply.sense = outcome.sense.data();
    reply.senseLength = static_cast<uint32_t>(outcome.sense.size());
    if (command.direction == PassThroughDirection::In) {
        reply.dataIn = outcome.data.data();
        reply.moved = static_cast<uint32_t>(outcome.data.size());
    } else if (command.direction == PassThroughDirection::Out) {
        // The port driver tells how much of the data the device took.
        reply.moved = DataOutMoved(outcome, command.transferLength);
    }
    call.returned = WritePassThroughReply(command, reply, call.out);
    return status::kOk;
}

} // namespace veldrane::sim
