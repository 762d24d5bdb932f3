// The readiness ladder of one device and the target exercise of one bus.
#include "api/Library.h"
#include "commands/ExerciseLoop.h"
#include "commands/FileTest.h"
#include "commands/Readiness.h"
#include "inventory/DeviceAddress.h"

namespace veldrane {

namespace {
// Logical drive states under which a member disk takes the file test: Online,
// Degraded, Rebuild.
bool InUse(uint32_t state)
{
    return state == LOGICAL_DRIVE_ONLINE || state == LOGICAL_DRIVE_DEGRADED || state == LOGICAL_DRIVE_REBUILD;
}
} // namespace

ReadinessResult Library::DriveReadiness(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* level)
{
    const auto number = static_cast<uint8_t>(adapter);
    const auto bus = static_cast<uint8_t>(channel);
    const auto id = static_cast<uint8_t>(target);
    // Before the adapter's lock: refreshing the volume map may read the
    // configuration of other adapters under their own locks.
    const uint32_t mask = volumes_.VolumeMaskOf(MemberAddress{id, bus, number});

    uint32_t reached = kReadinessNone;
    ReadinessResult result = [&]() -> ReadinessResult {
        AdapterLock lock(locks_, number);
        Status built = registry_.BuildAdapters();
        if (built != status::kOk) return {built, {}};
        Adapter* found = registry_.FindAdapter(0, number);
        if (found == nullptr) return {status::kBadDevice, {}};
        const ReadinessProbe probe = ProbeReadiness(*found, bus, id);
        reached = probe.level;
        if (probe.result.status != status::kOk || mask == 0) return probe.result;
        reached = kReadinessVolume;
        uint32_t state = 0;
        Status lookup = configs_.GetDeviceArrayState(PackDeviceAddress(number, bus, id), &state);
        if (lookup != status::kOk || !InUse(state)) return {lookup, {}};
        Status test = RunFileTest(*host_, mask);
        if (test == status::kOk) reached = kReadinessFileTest;
        return {test, {}};
    }();
    // A target reached only through its port passes as far as it got.
    if (result.status == status::kNotMapped) result.status = status::kOk;
    if (level) *level = reached;
    return result;
}

Status Library::ExerciseTargets(uint32_t adapter, uint32_t bus, uint32_t target, uint32_t timeFactor)
{
    const auto number = static_cast<uint8_t>(adapter);
    if (timeFactor == 0) {
        // A stop request takes no lock and opens nothing: the running exercise
        // holds the adapter's lock, and looking the adapter up would wait for it.
        Status built = registry_.BuildAdapters();
        if (built != status::kOk) return built;
        if (number >= registry_.AdapterCount()) return status::kBadDevice;
        registry_.exerciseRunning.store(0);
        host_->Sleep(1);
        return status::kOk;
    }
    const ExerciseRequest request{static_cast<uint8_t>(bus), target, static_cast<int32_t>(timeFactor)};
    return InDeviceFrame(number,
                         [&](Adapter& found) { return RunExercise(found, registry_.exerciseRunning, request); });
}

} // namespace veldrane
