/*
 * Answers the SMART control codes for units described as ATA. Both entry points look the unit up
 * through AtaUnit, check the buffer sizes, write the reply straight into call.out and set
 * call.returned. SmartCommand matches the request against kFeatures, and the matching row's
 * dataLength then decides how much room is required and what follows the reply header. The unit is
 * only read, so enabling SMART is accepted without leaving any state behind.
 */
#include "sim/devices/SmartDevice.h"

#include <algorithm>

#include "common/Bytes.h"
#include "common/Status.h"
#include "sim/devices/HostDevices.h"
#include "windows/AtaSmart.h"
#include "windows/ControlCodes.h"
#include "windows/Records.h"

namespace veldrane::sim {

namespace {

constexpr uint32_t kSectorLength = 512;
constexpr uint32_t kRegistersLength = sizeof(win::IdeRegisters);
constexpr uint32_t kReplyHeader = sizeof(win::SendCmdOutParams);
constexpr uint8_t kVersion = 1;
constexpr uint8_t kRevision = 1;
constexpr uint8_t kStatusReady = 0x50;
constexpr uint16_t kDataRevision = 0x0010; // the first word of a SMART data sector

struct Feature {
    uint32_t code;
    uint8_t feature;
    uint32_t dataLength;
};

// The length also selects the reply's form in SmartCommand: 0 gives the header alone,
// kRegistersLength a second copy of the registers, kSectorLength a data sector.
constexpr Feature kFeatures[] = {
    {win::kSmartSendDriveCommand, win::ata::kSmartEnableOperations, 0},
    {win::kSmartSendDriveCommand, win::ata::kSmartReturnStatus, kRegistersLength},
    {win::kSmartRcvDriveData, win::ata::kSmartReadData, kSectorLength},
    {win::kSmartRcvDriveData, win::ata::kSmartReadThresholds, kSectorLength},
};

// Null covers both a path without a unit and a unit that is not ATA, so callers give the two the
// same error.
const DeviceUnit* AtaUnit(MachineState& state, const DeviceName& device)
{
    const DeviceUnit* unit = UnitAt(state, device);
    return unit != nullptr && unit->described->ata ? unit : nullptr;
}

win::IdeRegisters OutputRegisters(const SmartSpec& smart)
{
    win::IdeRegisters registers{};
    registers.cylinderLow = smart.cylinderLow;
    registers.cylinderHigh = smart.cylinderHigh;
    registers.driveHead = win::ata::kMasterDrive;
    registers.command = kStatusReady; // the status register, where the request had its command
    return registers;
}

// A data sector: its revision word, zeros, and the checksum byte that makes
// the 512 bytes add up to 0.
void WriteDataSector(uint8_t* at)
{
    std::fill_n(at, kSectorLength, uint8_t{0});
    WriteLe16(at, kDataRevision);
    uint8_t sum = 0;
    // The sum wraps modulo 256 over the first 511 bytes. Here they add up to 10h, so the last byte
    // becomes 100h - 10h = F0h.
    for (uint32_t i = 0; i + 1 < kSectorLength; ++i) sum = static_cast<uint8_t>(sum + at[i]);
    at[kSectorLength - 1] = static_cast<uint8_t>(0x100 - sum);
}

} // namespace

Status SmartVersion(MachineState& state, const DeviceName& device, ControlCall& call)
{
    const DeviceUnit* unit = AtaUnit(state, device);
    if (unit == nullptr) return status::kInvalidFunction;
    if (call.outSize < sizeof(win::GetVersionInParams)) return status::kInsufficientBuffer;
    win::GetVersionInParams version{};
    version.version = kVersion;
    version.revision = kRevision;
    // Two positions per bus: bus 1, target 0 is position 2 and sets map bit 04h. Positions from 8
    // up do not fit the byte and leave the map 0.
    const uint32_t position = unit->bus * 2 + unit->described->target;
    version.ideDeviceMap = position < 8 ? static_cast<uint8_t>(1u << position) : uint8_t{0};
    version.capabilities = unit->described->smart ? win::kCapAtaId | win::kCapSmartCmd : win::kCapAtaId;
    StoreRecord(call.out, version);
    call.returned = sizeof version;
    return status::kOk;
}

Status SmartCommand(MachineState& state, const DeviceName& device, ControlCall& call)
{
    const DeviceUnit* unit = AtaUnit(state, device);
    if (unit == nullptr || !unit->described->smart) return status::kInvalidFunction;
    if (call.inSize < sizeof(win::SendCmdInParams)) return status::kInvalidParameter;
    const auto request = LoadRecord<win::SendCmdInParams>(call.in);
    const win::IdeRegisters& in = request.registers;
    // Code and feature must match in the same row; a read feature sent with the send-command code
    // finds nothing.
    const Feature* feature = std::find_if(std::begin(kFeatures), std::end(kFeatures), [&](const Feature& f) {
        return f.code == call.code && f.feature == in.features;
    });
    if (feature == std::end(kFeatures) || in.command != win::ata::kSmartCommand ||
        in.cylinderLow != win::ata::kSmartCylinderLow || in.cylinderHigh != win::ata::kSmartCylinderHigh) {
        return status::kInvalidParameter;
    }
    // Checked after the request itself, so a malformed request gets the parameter error even from
    // a vanished drive.
    if (unit->Vanished()) return status::kSemTimeout;
    // Checked before the first write, so an output that is too small stays untouched.
    if (call.outSize < kReplyHeader + feature->dataLength) return status::kInsufficientBuffer;
    // The input is fully read: the reply may overwrite it.
    win::SendCmdOutParams reply{};
    reply.bufferSize = feature->dataLength;
    reply.registers = OutputRegisters(*unit->described->smart);
    StoreRecord(call.out, reply);
    if (feature->dataLength == kRegistersLength) StoreRecord(call.out + kReplyHeader, reply.registers);
    if (feature->dataLength == kSectorLength) WriteDataSector(call.out + kReplyHeader);
    call.returned = kReplyHeader + feature->dataLength;
    return status::kOk;
}

} // namespace veldrane::sim
