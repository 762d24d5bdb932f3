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

Status WithSenseCodes(const SenseCodes& codes, Status result)
{
    return (uint32_t{codes.asc} << 24) | (uint32_t{codes.ascq} << 16) | result.Code();
}
} // namespace

ReadinessProbe ProbeReadiness(Adapter& adapter, uint8_t channel, uint8_t target)
{
    ReadinessProbe probe;
    probe.result = adapter.InquiryProbe(channel, target);
    if (probe.result != status::kOk) return probe;
    const std::optional<StandardInquiry> inquiry = adapter.ProbedInquiry();
    const bool disk =
        inquiry && inquiry->deviceType == scsi::inquiry::kTypeDisk && !FamilyOf(adapter.AdapterClassValue()).ideDisks;
    bool exercise = true;

    probe.level = kReadinessInquiry;
    probe.result = ReadyCheck(adapter, channel, target);
    if (probe.result == scsi::kStatusCheckCondition) {
        const SenseCodes codes = LastSenseCodes(adapter);
        if (codes.present && codes.asc == kMediumNotPresent) {
            probe.result = status::kOk;
            exercise = false;
        } else if (codes.present) {
            probe.result = WithSenseCodes(codes, probe.result);
        }
    }
    if (probe.result == status::kNotMapped) {
        probe.level = kReadinessReady;
        return probe;
    }
    if (probe.result != status::kOk) return probe;

    probe.level = kReadinessReady;
    if (disk && exercise) {
        probe.result = ExerciseTarget(adapter, channel, target);
        if (probe.result == status::kOk) probe.level = kReadinessExercised;
    }
    return probe;
}

} // namespace veldrane
