#include "sim/devices/ScsiPassThrough.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/Bytes.h"
#include "windows/HostErrors.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"

namespace veldrane::sim {

namespace {

constexpr uint32_t kBlockLength = 44;
constexpr uint32_t kMaxCdbLength = 16;
constexpr uint8_t kDataOut = 0;
constexpr uint8_t kDataIn = 1;
constexpr uint8_t kDataUnspecified = 2;

// The request block's fields.
struct Block {
    std::array<uint8_t, kBlockLength> bytes{};
    uint16_t Length() const { return ReadLe16(&bytes[0]); }
    uint8_t PathId() const { return bytes[3]; }
    uint8_t TargetId() const { return bytes[4]; }
    uint8_t Lun() const { return bytes[5]; }
    uint8_t CdbLength() const { return bytes[6]; }
    uint8_t SenseInfoLength() const { return bytes[7]; }
    uint8_t DataIn() const { return bytes[8]; }
    uint32_t DataTransferLength() const { return ReadLe32(&bytes[12]); }
    uint32_t DataBufferOffset() const { return ReadLe32(&bytes[20]); }
    uint32_t SenseInfoOffset() const { return ReadLe32(&bytes[24]); }
};

// Whether the block and the buffer sizes are what the host accepts.
bool Acceptable(const Block& block, uint32_t inSize, uint32_t outSize) {
    if (block.Length() != kBlockLength || outSize < kBlockLength) return false;
    if (block.CdbLength() == 0 || block.CdbLength() > kMaxCdbLength || block.DataIn() > kDataUnspecified) return false;
    const uint64_t senseEnd = uint64_t{block.SenseInfoOffset()} + block.SenseInfoLength();
    if (block.SenseInfoLength() != 0 && (block.SenseInfoOffset() < kBlockLength || senseEnd > outSize)) return false;
    const uint32_t length = block.DataTransferLength();
    if (length == 0 || block.DataIn() == kDataUnspecified) return true;
    const uint64_t dataEnd = uint64_t{block.DataBufferOffset()} + length;
    if (block.DataBufferOffset() < kBlockLength) return false;
    return dataEnd <= (block.DataIn() == kDataIn ? outSize : inSize);
}

DataDirection DirectionOf(const Block& block) {
    if (block.DataTransferLength() == 0) return DataDirection::None;
    if (block.DataIn() == kDataIn) return DataDirection::In;
    return block.DataIn() == kDataOut ? DataDirection::Out : DataDirection::None;
}

} // namespace

uint32_t PassThrough(MachineState& state, const DeviceName& device, ControlCall& call) {
    if (call.inSize < kBlockLength) return host_error::kInvalidParameter;
    Block block;
    std::memcpy(block.bytes.data(), call.in, kBlockLength);
    if (!Acceptable(block, call.inSize, call.outSize)) return host_error::kInvalidParameter;
    const Bytes cdb(&block.bytes[28], &block.bytes[28] + block.CdbLength());
    call.request->command = cdb;
    call.request->direction = DirectionOf(block);

    DeviceUnit* unit = device.kind == DeviceKind::ScsiPort
                           ? UnitOnPort(state, device.number, block.PathId(), block.TargetId(), block.Lun())
                           : UnitAt(state, device);
    if (unit == nullptr) {
        return device.kind == DeviceKind::ScsiPort ? host_error::kInvalidParameter : host_error::kInvalidFunction;
    }

    const uint32_t length = block.DataTransferLength();
    Bytes dataOut;
    if (block.DataIn() == kDataOut && length != 0) {
        dataOut.assign(call.in + block.DataBufferOffset(), call.in + block.DataBufferOffset() + length);
    }
    // Everything is read from the input; the output may be the same buffer.
    CommandOutcome outcome = RunCommand(*unit, cdb, dataOut, block.DataIn() == kDataIn ? length : 0);
    if (outcome.hostError != 0) return outcome.hostError;

    std::memcpy(call.out, block.bytes.data(), kBlockLength);
    call.out[2] = outcome.status;
    const auto senseCount = static_cast<uint8_t>(std::min<size_t>(block.SenseInfoLength(), outcome.sense.size()));
    std::copy_n(outcome.sense.begin(), senseCount, call.out + block.SenseInfoOffset());
    call.out[7] = senseCount;
    uint32_t moved = 0;
    if (block.DataIn() == kDataIn) {
        moved = static_cast<uint32_t>(outcome.data.size());
        std::copy(outcome.data.begin(), outcome.data.end(), call.out + block.DataBufferOffset());
    } else if (block.DataIn() == kDataOut && outcome.status == kStatusGood) {
        moved = length;
    }
    WriteLe32(call.out + 12, moved);
    uint32_t returned = kBlockLength;
    if (block.DataIn() == kDataIn && length != 0) returned = block.DataBufferOffset() + moved;
    if (senseCount != 0) returned = std::max(returned, block.SenseInfoOffset() + senseCount);
    call.returned = returned;
    return 0;
}

} // namespace veldrane::sim
