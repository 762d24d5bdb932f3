#include "sim/devices/SmartDevice.h"

#include <algorithm>

#include "common/Bytes.h"
#include "windows/HostErrors.h"
#include "sim/devices/HostDevices.h"
#include "sim/devices/ScsiDevice.h"

namespace veldrane::sim {

namespace {

constexpr uint32_t kVersionLength = 24;
constexpr uint32_t kCommandInLength = 32; // SENDCMDINPARAMS without its data byte
constexpr uint32_t kReplyHeader = 16;     // SENDCMDOUTPARAMS before its data
constexpr uint32_t kSectorLength = 512;
constexpr uint32_t kRegistersLength = 8;
constexpr uint8_t kCapAtaIdentify = 1;
constexpr uint8_t kCapSmart = 4;
constexpr uint8_t kSmartCommand = 0xB0;
constexpr uint8_t kSignatureLow = 0x4F;
constexpr uint8_t kSignatureHigh = 0xC2;
constexpr uint8_t kDriveHead = 0xA0;
constexpr uint8_t kStatusReady = 0x50;
constexpr uint16_t kDataRevision = 0x0010;

struct Feature {
    uint32_t code;
    uint8_t feature;
    uint32_t dataLength;
};

constexpr Feature kFeatures[] = {
    {kSmartSendDriveCommand, 0xD8, 0},                // enable operations
    {kSmartSendDriveCommand, 0xDA, kRegistersLength}, // return status
    {kSmartRcvDriveData, 0xD0, kSectorLength},        // read data
    {kSmartRcvDriveData, 0xD1, kSectorLength},        // read thresholds
};

const DeviceUnit* AtaUnit(MachineState& state, const DeviceName& device) {
    const DeviceUnit* unit = UnitAt(state, device);
    return unit != nullptr && unit->described->ata ? unit : nullptr;
}

void WriteRegisters(uint8_t* at, const SmartSpec& smart) {
    const uint8_t registers[kRegistersLength] = {0, 0, 0, smart.cylinderLow, smart.cylinderHigh, kDriveHead,
                                                 kStatusReady, 0};
    std::copy(std::begin(registers), std::end(registers), at);
}

// A data sector: its revision word, zeros, and the checksum byte that makes
// the 512 bytes add up to 0.
void WriteDataSector(uint8_t* at) {
    std::fill_n(at, kSectorLength, uint8_t{0});
    WriteLe16(at, kDataRevision);
    uint8_t sum = 0;
    for (uint32_t i = 0; i + 1 < kSectorLength; ++i) sum = static_cast<uint8_t>(sum + at[i]);
    at[kSectorLength - 1] = static_cast<uint8_t>(0x100 - sum);
}

} // namespace

uint32_t SmartVersion(MachineState& state, const DeviceName& device, ControlCall& call) {
    const DeviceUnit* unit = AtaUnit(state, device);
    if (unit == nullptr) return host_error::kInvalidFunction;
    if (call.outSize < kVersionLength) return host_error::kInsufficientBuffer;
    std::fill_n(call.out, kVersionLength, uint8_t{0});
    call.out[0] = 1;
    call.out[1] = 1;
    const uint32_t position = unit->bus * 2 + unit->described->target;
    call.out[3] = position < 8 ? static_cast<uint8_t>(1u << position) : uint8_t{0};
    WriteLe32(call.out + 4, unit->described->smart ? kCapAtaIdentify | kCapSmart : kCapAtaIdentify);
    call.returned = kVersionLength;
    return 0;
}

uint32_t SmartCommand(MachineState& state, const DeviceName& device, ControlCall& call) {
    const DeviceUnit* unit = AtaUnit(state, device);
    if (unit == nullptr || !unit->described->smart) return host_error::kInvalidFunction;
    if (call.inSize < kCommandInLength) return host_error::kInvalidParameter;
    const uint8_t* in = call.in;
    const Feature* feature = std::find_if(std::begin(kFeatures), std::end(kFeatures), [&](const Feature& f) {
        return f.code == call.code && f.feature == in[4];
    });
    if (feature == std::end(kFeatures) || in[10] != kSmartCommand || in[7] != kSignatureLow ||
        in[8] != kSignatureHigh) {
        return host_error::kInvalidParameter;
    }
    if (unit->Vanished()) return kSemaphoreTimeout;
    if (call.outSize < kReplyHeader + feature->dataLength) return host_error::kInsufficientBuffer;
    // The input is fully read: the reply may overwrite it.
    std::fill_n(call.out, kReplyHeader, uint8_t{0});
    WriteLe32(call.out, feature->dataLength);
    WriteRegisters(call.out + 4, *unit->described->smart);
    if (feature->dataLength == kRegistersLength) WriteRegisters(call.out + kReplyHeader, *unit->described->smart);
    if (feature->dataLength == kSectorLength) WriteDataSector(call.out + kReplyHeader);
    call.returned = kReplyHeader + feature->dataLength;
    return 0;
}

} // namespace veldrane::sim
