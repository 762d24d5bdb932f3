// The command set of a simulated SCSI device, as the SCSI Primary and Block
// Commands standards define it: INQUIRY, TEST UNIT READY, REQUEST SENSE, READ
// CAPACITY(10), READ(6), READ(10), MODE SENSE(6), MODE SELECT(6), LOG SENSE,
// LOG SELECT, SEND DIAGNOSTIC, FORMAT UNIT and WRITE BUFFER; every other
// operation code, and a command the device does not have (READ CAPACITY
// without a capacity, WRITE BUFFER without firmware), is refused with ILLEGAL
// REQUEST. Faults of the description come first, and a device that vanished
// no longer answers. Commands take no virtual time of their own: the time
// they are given decides where a format, a self-test or a firmware activation
// stands.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/Bytes.h"
#include "sim/devices/DeviceUnit.h"

namespace veldrane::sim {

constexpr uint8_t kStatusGood = 0;
constexpr uint8_t kStatusCheckCondition = 2;
constexpr uint8_t kStatusBusy = 8;

struct CommandOutcome {
    Status hostError; // not success: the request fails with this host error
    uint8_t status = kStatusGood;
    Bytes data;  // data-in bytes, at most the room given
    Bytes sense; // with a CHECK CONDITION: the sense data
    // Data out: how many of the bytes sent the device took, when a short
    // transfer cut them; absent: all of them.
    std::optional<uint32_t> taken;
};

// The data-out bytes a command moved of the `sent` ones: all of them when the
// device answered GOOD (fewer after a short transfer), none otherwise.
uint32_t DataOutMoved(const CommandOutcome& outcome, uint32_t sent);

// Runs one command at now, the machine's virtual time in milliseconds since it
// started. dataOut: the bytes the host sends; room: how many data-in bytes the
// host takes.
CommandOutcome RunCommand(DeviceUnit& unit, const Bytes& cdb, const Bytes& dataOut, uint32_t room, uint64_t now);

// Fixed-format sense data of the current command: the key, the additional
// sense code and qualifier (ScsiLayout.h).
Bytes FixedSense(uint8_t key, uint8_t asc, uint8_t ascq);

// Whether the device is up for media access at now: not becoming ready (nor
// one that never does), not formatting, with a medium. Settles the device's
// state first.
bool MediumReady(DeviceUnit& unit, uint64_t now);

} // namespace veldrane::sim
