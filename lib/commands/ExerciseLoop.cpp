/*
 * Selects the target bits of one bus, then repeats exercise rounds over them until the deadline, a
 * failing round or a cleared running flag ends the loop. The flag is shared with the thread that
 * asks for the stop, and each way out leaves it at 0.
 */
#include "commands/ExerciseLoop.h"

#include "commands/Sequences.h"
#include "host/Host.h"

namespace veldrane {

namespace {
constexpr uint32_t kDisksOnly = 1;

uint16_t TargetsOf(Adapter& adapter, const ExerciseRequest& request)
{
    BusTargetMap* map = adapter.BusMap(request.bus);
    const uint16_t disks = map ? map->Query(kDisksOnly) : 0;
    if (request.target == kEveryTarget) return disks;
    if (request.target >= kTargetsPerBus) return 0;
    // Target 3 keeps only bit 0x0008, and the result is 0 when that target is no disk.
    return disks & static_cast<uint16_t>(1u << request.target);
}
} // namespace

Status RunExercise(Adapter& adapter, std::atomic<uint32_t>& running, const ExerciseRequest& request)
{
    Host& host = adapter.Context().host;
    // Widened to 64 bits before multiplying, so a large factor cannot overflow. A factor of 2
    // gives 60 seconds.
    const int64_t deadline = int64_t{host.WallSeconds()} + int64_t{request.timeFactor} * kExerciseSecondsPerFactor;
    const uint32_t pause = request.target == kEveryTarget ? kPauseEveryTargetMs : kPauseOneTargetMs;
    if (request.bus >= adapter.BusCount()) {
        running.store(0);
        return status::kDevNotExist;
    }
    const uint16_t targets = TargetsOf(adapter, request);
    if (targets == 0) {
        running.store(0);
        return status::kOk;
    }
    running.store(1);
    Status result = status::kOk;
    // A stop request is noticed only between rounds, after the pause; a round under way is
    // finished first.
    while (int64_t{host.WallSeconds()} < deadline && running.load() == 1) {
        result = ExerciseTargets(adapter, request.bus, targets);
        if (result != status::kOk) break;
        host.Sleep(pause);
    }
    running.store(0);
    return result;
}

} // namespace veldrane
