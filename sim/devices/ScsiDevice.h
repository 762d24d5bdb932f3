// The command set of a simulated SCSI device, as the SCSI standards define
// it: INQUIRY, TEST UNIT READY, REQUEST SENSE and READ CAPACITY(10); every
// other operation code is refused with ILLEGAL REQUEST. Faults of the
// description come first, and a device that vanished no longer answers.
#pragma once

#include <cstdint>

#include "sim/Bytes.h"
#include "sim/devices/DeviceUnit.h"

namespace veldrane::sim {

constexpr uint8_t kStatusGood = 0;
constexpr uint8_t kStatusCheckCondition = 2;
constexpr uint8_t kStatusBusy = 8;

constexpr uint8_t kSenseNotReady = 2;
constexpr uint8_t kSenseIllegalRequest = 5;
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscInvalidField = 0x24;
constexpr uint8_t kAscMediumNotPresent = 0x3A;

struct CommandOutcome {
    uint32_t hostError = 0; // non-zero: the request fails with this host error
    uint8_t status = kStatusGood;
    Bytes data;  // data-in bytes, at most the room given
    Bytes sense; // with a CHECK CONDITION: the sense data
};

// Runs one command. dataOut: the bytes the host sends; room: how many data-in
// bytes the host takes.
CommandOutcome RunCommand(DeviceUnit& unit, const Bytes& cdb, const Bytes& dataOut, uint32_t room);

// Fixed-format sense data of the current command: the key, the additional
// sense code and qualifier (ScsiLayout.h).
Bytes FixedSense(uint8_t key, uint8_t asc, uint8_t ascq);

} // namespace veldrane::sim
