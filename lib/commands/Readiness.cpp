/*
 * Climbs the device's own levels one command at a time and stops at the first that fails. The
 * level is raised as each step is passed, so a failing status comes back with the last level
 * reached.
 */
#include "commands/Readiness.h"

#include "commands/DriveData.h"
#include "commands/Sequences.h"
#include "registry/Families.h"
#include "scsi/Layout.h"
#include "scsi/StandardInquiry.h"

#include <optional>

namespace veldrane {

namespace {
constexpr uint8_t kMediumNotPresent = scsi::asc::kMediumNotPresent.asc;
} // namespace

ReadinessProbe ProbeReadiness(Adapter& adapter, uint8_t channel, uint8_t target)
{
    ReadinessProbe probe;
    // An alias into the probe: each assignment to result below is already what the caller gets.
    Status& result = probe.result.status;
    result = adapter.InquiryProbe(channel, target);
    if (result != status::kOk) return probe;
    const std::optional<StandardInquiry> inquiry = adapter.ProbedInquiry();
    const bool disk =
        inquiry && inquiry->deviceType == scsi::inquiry::kTypeDisk && !FamilyOf(adapter.AdapterClassValue()).ideDisks;
    bool exercise = true;

    probe.level = kReadinessInquiry;
    result = ReadyCheck(adapter, channel, target);
    if (result == scsi::kCheckCondition) {
        const SenseCodes codes = LastSenseCodes(adapter);
        // A missing medium is no fault of the drive, so the status becomes kOk, but the read
        // exercise is skipped as there is nothing to read.
        if (codes.present && codes.asc == kMediumNotPresent) {
            result = status::kOk;
            exercise = false;
        } else {
            probe.result.sense = codes;
        }
    }
    if (result == status::kNotMapped) {
        probe.level = kReadinessReady;
        return probe;
    }
    if (result != status::kOk) return probe;

    probe.level = kReadinessReady;
    if (disk && exercise) {
        // A failed exercise keeps level 2 and returns its own status, without sense codes.
        result = ExerciseTarget(adapter, channel, target);
        if (result == status::kOk) probe.level = kReadinessExercised;
    }
    return probe;
}

} // namespace veldrane
