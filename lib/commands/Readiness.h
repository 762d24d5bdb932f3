// How usable a device is before maintenance, as a ladder of levels: answers
// INQUIRY (1), passes TEST UNIT READY (2), passes a read exercise (3), carries
// a host volume (4), lets a file be written on its volume (5).
#pragma once

#include "adapters/Adapter.h"
#include "commands/DriveData.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

constexpr uint32_t kReadinessNone = 0;
constexpr uint32_t kReadinessInquiry = 1;
constexpr uint32_t kReadinessReady = 2;
constexpr uint32_t kReadinessExercised = 3;
constexpr uint32_t kReadinessVolume = 4;
constexpr uint32_t kReadinessFileTest = 5;

// What the ladder answers: the status, and with a CHECK CONDITION of TEST
// UNIT READY the sense codes the drive gave (the export packs both into one
// number, api/PublicNumber.h).
struct [[nodiscard]] ReadinessResult {
    Status status;
    SenseCodes sense;
};

struct ReadinessProbe {
    uint32_t level = kReadinessNone;
    ReadinessResult result;
};

// The device's own rungs (levels 0 to 3). A CHECK CONDITION of TEST UNIT READY
// comes back with the ASC and ASCQ of its sense; a drive without a medium
// stops at level 2 with status::kOk; a target without a host path of its own
// at level 2 with status::kNotMapped.
ReadinessProbe ProbeReadiness(Adapter& adapter, uint8_t channel, uint8_t target);

} // namespace veldrane
