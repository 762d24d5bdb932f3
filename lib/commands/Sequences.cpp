/*
 * Builds short command sequences from the adapter's CommandIn and SequenceIn, stopping a sequence
 * at the first status it cannot go on from. ExerciseTargets runs ExerciseTarget over a bus and
 * folds the results into one status. Successive reads share the adapter's data area, and the
 * exercise looks at their status alone, not at the data.
 */
#include "commands/Sequences.h"

#include "commands/DriveData.h"
#include "scsi/CapacityData.h"
#include "scsi/CommandBlocks.h"
#include "scsi/Layout.h"

#include <algorithm>
#include <optional>

namespace veldrane {

namespace {
constexpr uint32_t kBlockSize = 512;
// The exercise reads at logical blocks k × 100h + 4 for k = 2, 3, ...
constexpr uint32_t kExerciseFirstStep = 2;
// The last possible read is at FF04h. Steps 2 to 255 allow 254 reads, at most 1016 blocks; a
// larger transfer size ends there and still counts as passed.
constexpr uint32_t kExerciseLastStep = 0xFF; // the step is the address's middle byte
constexpr uint32_t kExerciseStepBlocks = 0x100;
constexpr uint32_t kExerciseBlockInStep = 4;
constexpr uint32_t kExerciseBlocksPerRead = 4;
constexpr uint32_t kCapacityReplyLength = scsi::capacity::kDataLength;
} // namespace

Status ReadyCheck(Adapter& adapter, uint8_t channel, uint8_t target)
{
    const Cdb ready = TestUnitReadyCdb();
    Status result = adapter.CommandIn(channel, target, ready.bytes.data(), ready.length);
    // The second status is final, even if it is CHECK CONDITION again. Other failures are not
    // retried.
    if (result == scsi::kCheckCondition) result = adapter.CommandIn(channel, target, ready.bytes.data(), ready.length);
    return result;
}

Status ReadCapacity(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t* lastBlock)
{
    Status result = adapter.SequenceIn(channel, target, ReadCapacity10Cdb());
    if (result != status::kOk) return result;
    uint32_t available = 0;
    const uint8_t* data = ReplyBytes(adapter, kCapacityReplyLength, &available);
    const std::optional<CapacityData> capacity = ReadCapacityData(data, available);
    // A reply that cannot be decoded leaves *lastBlock as it was while the status stays good, so
    // callers should set it beforehand.
    if (lastBlock && capacity) *lastBlock = capacity->lastBlock;
    return result;
}

Status ReadLogPage(Adapter& adapter, uint8_t channel, uint8_t target, uint8_t page)
{
    return adapter.SequenceIn(channel, target,
                              LogSenseCdb(LogPageControl::CurrentCumulative, page, 0, kLogPageAllocation));
}

Status ExerciseTarget(Adapter& adapter, uint8_t channel, uint8_t target)
{
    const uint32_t blocks = adapter.TransferSize() / kBlockSize;
    // A transfer size under 512 bytes gives 0 blocks: no read is sent and the result is kOk.
    const uint32_t step = std::min(kExerciseBlocksPerRead, blocks);
    uint32_t done = 0;
    for (uint32_t k = kExerciseFirstStep; done < blocks && k <= kExerciseLastStep; ++k) {
        // The last read is cut to what remains: 5120 bytes are 10 blocks, read as 4, 4 and 2 at
        // 204h, 304h and 404h.
        const uint32_t n = std::min(step, blocks - done);
        const Cdb read = Read6Cdb(k * kExerciseStepBlocks + kExerciseBlockInStep, static_cast<uint8_t>(n));
        Status result = adapter.SequenceIn(channel, target, read);
        if (result != status::kOk) return result;
        done += n;
    }
    return status::kOk;
}

Status ExerciseTargets(Adapter& adapter, uint8_t channel, uint16_t targets)
{
    Status lastFailure = status::kOk;
    bool passed = false;
    const uint32_t count = std::min(adapter.MaxTargets(), kTargetsPerBus);
    for (uint32_t t = 0; t < count; ++t) {
        // Bit t of the mask selects target t. The adapter's own id is skipped even when its bit is
        // set.
        if (t == adapter.InitiatorIdValue() || (targets & (1u << t)) == 0) continue;
        Status result = ExerciseTarget(adapter, channel, static_cast<uint8_t>(t));
        if (result == status::kOk) {
            passed = true;
        } else {
            lastFailure = result;
        }
    }
    // One pass outweighs any failure: with mask 0005h, target 0 failing and target 2 passing gives
    // kOk.
    return passed ? Status(status::kOk) : lastFailure;
}

} // namespace veldrane
