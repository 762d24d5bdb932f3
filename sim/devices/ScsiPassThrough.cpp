#include "sim/devices/ScsiPassThrough.h"

#include <algorithm>
#include <optional>

#include "common/Bytes.h"
#include "common/Status.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"
#include "windows/Records.h"

namespace veldrane::sim {

namespace {

using win::ScsiPassThrough;

constexpr uint32_t kBlockLength = sizeof(ScsiPassThrough);
constexpr uint32_t kMaxCdbLength = sizeof(ScsiPassThrough::cdb);

// Whether the block and the buffer sizes are what the host accepts.
bool Acceptable(const ScsiPassThrough& block, uint32_t inSize, uint32_t outSize)
{
    if (block.length != kBlockLength || outSize < kBlockLength) return false;
    if (block.cdbLength == 0 || block.cdbLength > kMaxCdbLength || block.dataIn > win::kScsiIoctlDataUnspecified) {
        return false;
    }
    const uint64_t senseEnd = uint64_t{block.senseInfoOffset} + block.senseInfoLength;
    if (block.senseInfoLength != 0 && (block.senseInfoOffset < kBlockLength || senseEnd > outSize)) return false;
    const uint32_t length = block.dataTransferLength;
    if (length == 0 || block.dataIn == win::kScsiIoctlDataUnspecified) return true;
    const uint64_t dataEnd = uint64_t{block.dataBufferOffset} + length;
    if (block.dataBufferOffset < kBlockLength) return false;
    return dataEnd <= (block.dataIn == win::kScsiIoctlDataIn ? outSize : inSize);
}

DataDirection DirectionOf(const ScsiPassThrough& block)
{
    if (block.dataTransferLength == 0) return DataDirection::None;
    if (block.dataIn == win::kScsiIoctlDataIn) return DataDirection::In;
    return block.dataIn == win::kScsiIoctlDataOut ? DataDirection::Out : DataDirection::None;
}

} // namespace

uint32_t PassThrough(MachineState& state, const DeviceName& device, ControlCall& call)
{
    if (call.inSize < kBlockLength) return status::kInvalidParameter;
    const auto block = LoadRecord<ScsiPassThrough>(call.in);
    if (!Acceptable(block, call.inSize, call.outSize)) return status::kInvalidParameter;
    const Bytes cdb(block.cdb, block.cdb + block.cdbLength);
    call.request->command = cdb;
    call.request->direction = DirectionOf(block);
    call.request->transferLength = block.dataTransferLength;
    call.request->dataOffset = block.dataBufferOffset;

    // A device's own path leads to its unit; a port's path names the unit by
    // its address, once the port's controller has passed the command on.
    DeviceUnit* own = device.kind == DeviceKind::ScsiPort ? nullptr : UnitAt(state, device);
    if (device.kind != DeviceKind::ScsiPort && own == nullptr) return status::kInvalidFunction;

    const uint32_t length = block.dataTransferLength;
    const bool dataIn = block.dataIn == win::kScsiIoctlDataIn;
    const bool dataOut = block.dataIn == win::kScsiIoctlDataOut;
    Bytes sent;
    if (dataOut && length != 0) {
        const uint8_t* data = call.in + block.dataBufferOffset;
        sent.assign(data, data + length);
    }
    const uint32_t room = dataIn ? length : 0;
    // Everything is read from the input; the output may be the same buffer.
    // The port's controller sees the command first, in the whole CDB field
    // (the block holds 16 bytes whatever CdbLength says).
    const Bytes field(block.cdb, block.cdb + kMaxCdbLength);
    const uint32_t port = own != nullptr ? own->port : device.number;
    std::optional<CommandOutcome> answer = ControllerAnswer(state, port, field, sent, room, &call.request->command);
    if (!answer) {
        DeviceUnit* unit = own != nullptr ? own : UnitOnPort(state, port, block.pathId, block.targetId, block.lun);
        if (unit == nullptr) return status::kInvalidParameter;
        answer = RunCommand(*unit, cdb, sent, room, state.elapsedMilliseconds);
    }
    const CommandOutcome& outcome = *answer;
    if (outcome.hostError != 0) return outcome.hostError;

    ScsiPassThrough reply = block;
    reply.scsiStatus = outcome.status;
    reply.senseInfoLength = static_cast<uint8_t>(std::min<size_t>(block.senseInfoLength, outcome.sense.size()));
    std::copy_n(outcome.sense.begin(), reply.senseInfoLength, call.out + block.senseInfoOffset);
    uint32_t moved = 0;
    if (dataIn) {
        moved = static_cast<uint32_t>(outcome.data.size());
        std::copy(outcome.data.begin(), outcome.data.end(), call.out + block.dataBufferOffset);
    } else if (dataOut) {
        // The port driver tells how much of the data the device took.
        moved = DataOutMoved(outcome, length);
    }
    reply.dataTransferLength = moved;
    StoreRecord(call.out, reply);
    uint32_t returned = kBlockLength;
    if (dataIn && length != 0) returned = block.dataBufferOffset + moved;
    if (reply.senseInfoLength != 0) returned = std::max(returned, block.senseInfoOffset + reply.senseInfoLength);
    call.returned = returned;
    return 0;
}

} // namespace veldrane::sim
