#include "sim/devices/ScsiDevice.h"

#include <algorithm>
#include <optional>

#include "common/Bytes.h"
#include "common/Status.h"
#include "scsi/Layout.h"
#include "sim/devices/ScsiCommand.h"

namespace veldrane::sim {

namespace {

constexpr size_t kOpcode = 0;
// INQUIRY: EVPD in bit 0 of byte 1, the allocation length in bytes 3-4.
constexpr size_t kInquiryFlags = 1;
constexpr uint8_t kEvpd = 0x01;
constexpr size_t kInquiryAllocation = 3;
// REQUEST SENSE: the allocation length in byte 4.
constexpr size_t kRequestSenseAllocation = 4;
// READ CAPACITY(10) data: the last block's address, then the block length.
constexpr size_t kCapacityLastBlock = 0;
constexpr size_t kCapacityBlockLength = 4;
constexpr size_t kCapacityDataLength = 8;

constexpr size_t kCdbRoom = 16;

// LOGICAL UNIT NOT READY, MANUAL INTERVENTION REQUIRED: a drive that will not
// become ready by itself.

CommandOutcome TestUnitReady(Command&) { return {}; }

CommandOutcome RequestSense(Command& c)
{
    const Bytes sense = !c.unit.sense.empty() ? c.unit.sense : StateSense(c);
    return DataIn(sense, c.cdb[kRequestSenseAllocation], c.room);
}

CommandOutcome Inquiry(Command& c)
{
    if ((c.cdb[kInquiryFlags] & kEvpd) != 0) {
        return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidFieldInCdb);
    }
    return DataIn(c.State().inquiry, ReadBe(&c.cdb[kInquiryAllocation], 2), c.room);
}

CommandOutcome ReadCapacity(Command& c)
{
    Bytes reply(kCapacityDataLength, 0);
    WriteBe(&reply[kCapacityLastBlock], 4, *c.Device().capacityBlocks - 1);
    WriteBe(&reply[kCapacityBlockLength], 4, kBlockLength);
    return DataIn(reply, reply.size(), c.room);
}

// What a command needs of the device before it runs.
enum class Needs {
    Nothing,  // answered whatever the device is doing
    NoFormat, // not while a format runs
    Ready,    // nor while the device is becoming ready
    Medium,   // and a medium in the drive
};

bool AnyDevice(const DeviceSpec&) { return true; }
bool HasCapacity(const DeviceSpec& device) { return device.capacityBlocks.has_value(); }
bool HasFirmware(const DeviceSpec& device) { return device.firmware.has_value(); }
bool Formats(const DeviceSpec& device)
{
    const uint8_t type = device.PeripheralType();
    return device.capacityBlocks && (type == scsi::inquiry::kTypeDisk || type == scsi::inquiry::kTypeOptical);
}

using Handler = CommandOutcome (*)(Command&);

struct CommandRow {
    uint8_t opcode;
    Handler handler;
    Needs needs;
    bool (*has)(const DeviceSpec&); // whether the device has the command
};

constexpr CommandRow kCommands[] = {
    {scsi::opcode::kTestUnitReady, &TestUnitReady, Needs::Medium, &AnyDevice},
    {scsi::opcode::kRequestSense, &RequestSense, Needs::Nothing, &AnyDevice},
    {scsi::opcode::kFormatUnit, &FormatUnit, Needs::Medium, &Formats},
    {scsi::opcode::kRead6, &Read6, Needs::Medium, &HasCapacity},
    {scsi::opcode::kInquiry, &Inquiry, Needs::Nothing, &AnyDevice},
    {scsi::opcode::kModeSelect6, &ModeSelect6, Needs::NoFormat, &AnyDevice},
    {scsi::opcode::kModeSense6, &ModeSense6, Needs::NoFormat, &AnyDevice},
    {scsi::opcode::kSendDiagnostic, &SendDiagnostic, Needs::Ready, &AnyDevice},
    {scsi::opcode::kReadCapacity10, &ReadCapacity, Needs::Medium, &HasCapacity},
    {scsi::opcode::kRead10, &Read10, Needs::Medium, &HasCapacity},
    {scsi::opcode::kWriteBuffer, &WriteBuffer, Needs::Ready, &HasFirmware},
    {scsi::opcode::kLogSelect, &LogSelect, Needs::NoFormat, &AnyDevice},
    {scsi::opcode::kLogSense, &LogSense, Needs::NoFormat, &AnyDevice},
};

// The answer of a device that cannot run a command now; nullopt when it can.
std::optional<CommandOutcome> Refusal(const Command& c, Needs needs)
{
    const DeviceState& state = c.State();
    if (needs >= Needs::NoFormat && state.format) {
        return CheckCondition(scsi::sense::kNotReady, scsi::asc::kFormatInProgress, state.format->Progress(c.now));
    }
    if (needs >= Needs::Ready && c.Device().readiness.never) {
        return CheckCondition(scsi::sense::kNotReady, scsi::asc::kManualInterventionRequired);
    }
    if (needs >= Needs::Ready && c.now < state.readyAt) {
        return CheckCondition(scsi::sense::kNotReady, scsi::asc::kBecomingReady);
    }
    if (needs >= Needs::Medium && c.Device().notReady) {
        return CheckCondition(scsi::sense::kNotReady, scsi::asc::kMediumNotPresent);
    }
    return std::nullopt;
}

// The first fault that matches the command, has let its `after` commands go
// by and has times left, counted as used. A fault still waiting counts every
// command it matches, whichever fault answers it.
const FaultSpec* TakeFault(DeviceUnit& unit, uint8_t opcode)
{
    const std::vector<FaultSpec>& faults = unit.described->faults;
    const FaultSpec* taken = nullptr;
    for (size_t i = 0; i < faults.size(); ++i) {
        const FaultSpec& fault = faults[i];
        if (fault.opcode && *fault.opcode != opcode) continue;
        if (unit.faultsPassed[i] < fault.after) {
            ++unit.faultsPassed[i];
            continue;
        }
        if (taken != nullptr || (fault.times && unit.faultsUsed[i] >= *fault.times)) continue;
        ++unit.faultsUsed[i];
        taken = &fault;
    }
    return taken;
}

CommandOutcome FaultOutcome(const FaultSpec& fault, uint32_t room)
{
    CommandOutcome outcome;
    if (fault.hostError) {
        outcome.hostError = Status::Host(*fault.hostError);
        return outcome;
    }
    if (fault.data) {
        const size_t count = std::min(fault.data->size(), size_t{room});
        outcome.data.assign(fault.data->begin(), fault.data->begin() + static_cast<std::ptrdiff_t>(count));
    }
    outcome.status = fault.status;
    if (fault.sense) outcome.sense = FixedSense(fault.sense->key, fault.sense->asc, fault.sense->ascq);
    return outcome;
}

// The device's own answer to the command.
CommandOutcome Answer(Command& command)
{
    const uint8_t opcode = command.cdb[kOpcode];
    const CommandRow* row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [opcode](const CommandRow& r) { return r.opcode == opcode; });
    if (row == std::end(kCommands) || !row->has(command.Device())) {
        return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidOpcode);
    }
    if (std::optional<CommandOutcome> refusal = Refusal(command, row->needs)) return *refusal;
    return row->handler(command);
}

// A short transfer: the command runs with the first `bytes` of its data out,
// or room for at most that many data-in bytes, and answers GOOD whatever it
// made of them. A command whose data out arrived short therefore did without
// it: a download segment that arrives short is not received.
CommandOutcome ShortTransfer(DeviceUnit& unit, const Bytes& block, const Bytes& dataOut, uint32_t room, uint64_t now,
                             uint32_t bytes)
{
    const size_t arrivedBytes = std::min(dataOut.size(), size_t{bytes});
    const Bytes arrived(dataOut.begin(), dataOut.begin() + static_cast<std::ptrdiff_t>(arrivedBytes));
    Command command{unit, block, arrived, std::min(room, bytes), now};
    CommandOutcome outcome = Answer(command);
    outcome.status = kStatusGood;
    outcome.sense.clear();
    outcome.taken = static_cast<uint32_t>(arrivedBytes);
    return outcome;
}

} // namespace

Bytes FixedSense(uint8_t key, uint8_t asc, uint8_t ascq)
{
    namespace field = scsi::sense;
    Bytes sense(field::kFixedLength, 0);
    sense[field::kResponseCode] = field::kCurrentFixed;
    sense[field::kKey] = static_cast<uint8_t>(key & 0x0F);
    sense[field::kAdditionalLength] = static_cast<uint8_t>(field::kFixedLength - (field::kAdditionalLength + 1));
    sense[field::kAsc] = asc;
    sense[field::kAscq] = ascq;
    return sense;
}

Bytes ProgressSense(uint8_t key, scsi::AdditionalSense code, uint16_t progress)
{
    Bytes sense = FixedSense(key, code.asc, code.ascq);
    sense[scsi::sense::kKeySpecific] = scsi::sense::kKeySpecificValid;
    WriteBe(&sense[scsi::sense::kProgress], 2, progress);
    return sense;
}

CommandOutcome InvalidField() { return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidFieldInCdb); }

CommandOutcome InvalidParameter()
{
    return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kInvalidFieldInParameterList);
}

CommandOutcome CheckCondition(uint8_t key, scsi::AdditionalSense code)
{
    CommandOutcome outcome;
    outcome.status = kStatusCheckCondition;
    outcome.sense = FixedSense(key, code.asc, code.ascq);
    return outcome;
}

CommandOutcome CheckCondition(uint8_t key, scsi::AdditionalSense code, uint16_t progress)
{
    CommandOutcome outcome;
    outcome.status = kStatusCheckCondition;
    outcome.sense = ProgressSense(key, code, progress);
    return outcome;
}

CommandOutcome DataIn(const Bytes& data, size_t allocation, uint32_t room)
{
    CommandOutcome outcome;
    const size_t count = std::min({data.size(), allocation, size_t{room}});
    outcome.data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count));
    return outcome;
}

const uint8_t* ParameterList(const Command& c, size_t length)
{
    static constexpr uint8_t kNothing = 0; // where an empty list points
    if (c.dataOut.size() < length) return nullptr;
    return c.dataOut.empty() ? &kNothing : c.dataOut.data();
}

Bytes StateSense(const Command& c)
{
    const DeviceState& state = c.State();
    if (state.format) {
        return ProgressSense(scsi::sense::kNotReady, scsi::asc::kFormatInProgress, state.format->Progress(c.now));
    }
    if (state.selfTest) {
        return ProgressSense(scsi::sense::kNotReady, scsi::asc::kSelfTestInProgress,
                             state.selfTest->time.Progress(c.now));
    }
    if (c.Device().readiness.never) {
        return FixedSense(scsi::sense::kNotReady, scsi::asc::kManualInterventionRequired.asc,
                          scsi::asc::kManualInterventionRequired.ascq);
    }
    if (c.now < state.readyAt) {
        return FixedSense(scsi::sense::kNotReady, scsi::asc::kBecomingReady.asc, scsi::asc::kBecomingReady.ascq);
    }
    return FixedSense(scsi::sense::kNoSense, 0, 0);
}

bool MediumReady(DeviceUnit& unit, uint64_t now)
{
    Settle(unit.state, *unit.described, now);
    return !unit.described->notReady && !unit.described->readiness.never && !unit.state.format &&
           now >= unit.state.readyAt;
}

uint32_t DataOutMoved(const CommandOutcome& outcome, uint32_t sent)
{
    if (outcome.status != kStatusGood) return 0;
    return outcome.taken ? std::min(*outcome.taken, sent) : sent;
}

CommandOutcome RunCommand(DeviceUnit& unit, const Bytes& cdb, const Bytes& dataOut, uint32_t room, uint64_t now)
{
    const CommandOutcome vanished{status::kSemTimeout, kStatusGood, {}, {}, {}};
    if (unit.Vanished()) return vanished;
    ++unit.commands;
    Settle(unit.state, *unit.described, now);
    Bytes block(cdb);
    if (block.size() < kCdbRoom) block.resize(kCdbRoom, 0);
    const uint8_t opcode = block[kOpcode];

    CommandOutcome outcome;
    const FaultSpec* fault = TakeFault(unit, opcode);
    if (fault != nullptr && fault->vanish) {
        // Gone before the command ran: it does nothing, and nothing answers from now on.
        unit.vanishedByFault = true;
        return vanished;
    }
    if (fault != nullptr && fault->shortTransfer) {
        outcome = ShortTransfer(unit, block, dataOut, room, now, *fault->shortTransfer);
    } else if (fault != nullptr) {
        outcome = FaultOutcome(*fault, room);
    } else {
        Command command{unit, block, dataOut, room, now};
        outcome = Answer(command);
    }
    // The sense of a CHECK CONDITION stays until the next command.
    unit.sense = outcome.status == kStatusCheckCondition ? outcome.sense : Bytes{};
    return outcome;
}

} // namespace veldrane::sim
