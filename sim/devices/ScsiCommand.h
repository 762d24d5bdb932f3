// One command on its way through a simulated SCSI device, and the handlers of
// the command set (ScsiDevice.h) by topic: ModeCommands.cpp, LogCommands.cpp,
// DiagnosticCommands.cpp, MediumCommands.cpp (FORMAT UNIT, READ), and
// DownloadCommand.cpp (WRITE BUFFER).
#pragma once

#include <cstddef>
#include <cstdint>

#include "scsi/Layout.h"
#include "sim/devices/ScsiDevice.h"

namespace veldrane::sim {

struct Command {
    DeviceUnit& unit;
    const Bytes& cdb;     // at least 16 bytes, zero beyond what the host sent
    const Bytes& dataOut; // the bytes the host sent
    uint32_t room;        // the data-in bytes the host takes
    uint64_t now;         // the machine's virtual time

    const DeviceSpec& Device() const { return *unit.described; }
    DeviceState& State() const { return unit.state; }
};

// Every simulated disk has blocks of this many bytes.
constexpr uint32_t kBlockLength = 512;
constexpr uint64_t kMillisecondsPerSecond = 1000;

CommandOutcome CheckCondition(uint8_t key, scsi::AdditionalSense code);
// ILLEGAL REQUEST with INVALID FIELD IN CDB, and with INVALID FIELD IN PARAMETER LIST.
CommandOutcome InvalidField();
CommandOutcome InvalidParameter();
// With the sense key specific bytes holding a progress indication.
CommandOutcome CheckCondition(uint8_t key, scsi::AdditionalSense code, uint16_t progress);
Bytes ProgressSense(uint8_t key, scsi::AdditionalSense code, uint16_t progress);
// Data in: at most the allocation length and the room the host gives.
CommandOutcome DataIn(const Bytes& data, size_t allocation, uint32_t room);
// A parameter list of length bytes in the data out, or nullptr when the host
// sent fewer.
const uint8_t* ParameterList(const Command& c, size_t length);

CommandOutcome ModeSense6(Command& c);
CommandOutcome ModeSelect6(Command& c);
CommandOutcome LogSense(Command& c);
CommandOutcome LogSelect(Command& c);
CommandOutcome SendDiagnostic(Command& c);
CommandOutcome FormatUnit(Command& c);
CommandOutcome Read6(Command& c);
CommandOutcome Read10(Command& c);
CommandOutcome WriteBuffer(Command& c);

// The sense REQUEST SENSE reports when no command left any: a format or
// self-test in progress, a device that never becomes ready or one becoming
// ready; else none.
Bytes StateSense(const Command& c);

// A background self-test gives way to a command that cannot wait for it.
void YieldSelfTest(Command& c);

} // namespace veldrane::sim
