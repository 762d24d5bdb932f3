#include "sim/devices/ScsiDevice.h"

#include <algorithm>

#include "common/Bytes.h"
#include "windows/HostErrors.h"
#include "sim/devices/ScsiLayout.h"

namespace veldrane::sim {

namespace {

constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kRequestSense = 0x03;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kReadCapacity10 = 0x25;
constexpr uint32_t kBlockLength = 512;

struct Command {
    const DeviceUnit& unit;
    const Bytes& cdb; // at least 16 bytes, zero beyond what the host sent
    const Bytes& dataOut;
    uint32_t room;
};

CommandOutcome CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq = 0) {
    CommandOutcome outcome;
    outcome.status = kStatusCheckCondition;
    outcome.sense = FixedSense(key, asc, ascq);
    return outcome;
}

CommandOutcome DataIn(const Bytes& data, size_t allocation, uint32_t room) {
    CommandOutcome outcome;
    size_t count = std::min({data.size(), allocation, size_t{room}});
    outcome.data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count));
    return outcome;
}

CommandOutcome TestUnitReady(const Command& c) {
    if (c.unit.described->notReady) return CheckCondition(kSenseNotReady, kAscMediumNotPresent);
    return {};
}

CommandOutcome Inquiry(const Command& c) {
    if ((c.cdb[1] & 1) != 0) return CheckCondition(kSenseIllegalRequest, kAscInvalidField);
    return DataIn(c.unit.described->inquiry, ReadBe(&c.cdb[3], 2), c.room);
}

CommandOutcome ReadCapacity(const Command& c) {
    if (!c.unit.described->capacityBlocks) return CheckCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    if (c.unit.described->notReady) return CheckCondition(kSenseNotReady, kAscMediumNotPresent);
    Bytes reply(8, 0);
    WriteBe(&reply[0], 4, *c.unit.described->capacityBlocks - 1);
    WriteBe(&reply[4], 4, kBlockLength);
    return DataIn(reply, reply.size(), c.room);
}

using Handler = CommandOutcome (*)(const Command&);

struct CommandRow {
    uint8_t opcode;
    Handler handler;
};

// REQUEST SENSE is answered by RunCommand itself: it reads the kept sense.
constexpr CommandRow kCommands[] = {
    {kTestUnitReady, &TestUnitReady},
    {kInquiry, &Inquiry},
    {kReadCapacity10, &ReadCapacity},
};

// The first fault that matches the command and has times left, counted as used.
const FaultSpec* TakeFault(DeviceUnit& unit, uint8_t opcode) {
    const std::vector<FaultSpec>& faults = unit.described->faults;
    for (size_t i = 0; i < faults.size(); ++i) {
        const FaultSpec& fault = faults[i];
        if (fault.opcode && *fault.opcode != opcode) continue;
        if (fault.times && unit.faultsUsed[i] >= *fault.times) continue;
        ++unit.faultsUsed[i];
        return &fault;
    }
    return nullptr;
}

CommandOutcome FaultOutcome(const FaultSpec& fault) {
    CommandOutcome outcome;
    if (fault.hostError) {
        outcome.hostError = *fault.hostError;
        return outcome;
    }
    outcome.status = fault.status;
    if (fault.sense) outcome.sense = FixedSense(fault.sense->key, fault.sense->asc, fault.sense->ascq);
    return outcome;
}

} // namespace

Bytes FixedSense(uint8_t key, uint8_t asc, uint8_t ascq) {
    namespace field = scsi::sense;
    Bytes sense(field::kFixedLength, 0);
    sense[field::kResponseCode] = field::kCurrentFixed;
    sense[field::kKey] = static_cast<uint8_t>(key & 0x0F);
    sense[field::kAdditionalLength] = static_cast<uint8_t>(field::kFixedLength - (field::kAdditionalLength + 1));
    sense[field::kAsc] = asc;
    sense[field::kAscq] = ascq;
    return sense;
}

CommandOutcome RunCommand(DeviceUnit& unit, const Bytes& cdb, const Bytes& dataOut, uint32_t room) {
    if (unit.Vanished()) return CommandOutcome{host_error::kSemTimeout, kStatusGood, {}, {}};
    ++unit.commands;
    Bytes block(cdb);
    if (block.size() < 16) block.resize(16, 0);
    const uint8_t opcode = block[0];

    CommandOutcome outcome;
    if (const FaultSpec* fault = TakeFault(unit, opcode)) {
        outcome = FaultOutcome(*fault);
    } else if (opcode == kRequestSense) {
        Bytes sense = unit.sense.empty() ? FixedSense(0, 0, 0) : unit.sense;
        outcome = DataIn(sense, block[4], room);
    } else {
        const CommandRow* row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                             [opcode](const CommandRow& r) { return r.opcode == opcode; });
        Command command{unit, block, dataOut, room};
        outcome = row != std::end(kCommands) ? row->handler(command)
                                             : CheckCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    }
    // The sense of a CHECK CONDITION stays until the next command.
    unit.sense = outcome.status == kStatusCheckCondition ? outcome.sense : Bytes{};
    return outcome;
}

} // namespace veldrane::sim
