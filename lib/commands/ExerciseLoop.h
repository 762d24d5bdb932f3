// The target exercise: rounds of reads on the disks of one bus for a given
// time, stopped early by a failing round or by a stop request from another
// thread.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"

#include <atomic>
#include <cstdint>

namespace veldrane {

constexpr uint32_t kEveryTarget = 255;
constexpr int64_t kExerciseSecondsPerFactor = 30;
constexpr uint32_t kPauseEveryTargetMs = 20;
constexpr uint32_t kPauseOneTargetMs = 100;

struct ExerciseRequest {
    uint8_t bus = 0;
    uint32_t target = kEveryTarget; // 0-15, or 255 for every disk of the bus
    int32_t timeFactor = 0;         // rounds go on for this × 30 seconds
};

// Runs the loop with `running` set; clears it at the end. 55 for a bus the
// adapter does not have; 0 when the time ran out, a stop request came or there
// is no disk to exercise; else the status of the round that failed. The
// adapter's lock must be held.
Status RunExercise(Adapter& adapter, std::atomic<uint32_t>& running, const ExerciseRequest& request);

} // namespace veldrane
