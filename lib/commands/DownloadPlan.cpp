/*
 * Decides a download completely before anything is sent: the family's chunk size and the drive's
 * flags are checked first, then the image is cut into segments with finished commands. On a
 * refusal the caller's plan holds its defaults, because it is reset at the start and filled only
 * after the last check.
 */
#include "commands/DownloadPlan.h"

#include "capability/CapabilityRecord.h"
#include "registry/Families.h"
#include "veldrane.h"

#include <algorithm>

namespace veldrane {

namespace {
// The WRITE BUFFER fields a chunk's number and offset travel in.
constexpr uint64_t kBufferIdLimit = 0x100;
constexpr uint64_t kOffsetLimit = 0x1000000;

bool Chunked(uint32_t flags) { return (flags & (CAP_WB_BUFFER_ID | CAP_WB_OFFSET)) != 0; }
} // namespace

Status PlanDownload(uint32_t adapterClass, uint32_t flags, uint32_t bufferCapacity, uint32_t length, DownloadPlan* plan)
{
    *plan = DownloadPlan{};
    const uint32_t familyChunk = FamilyOf(adapterClass).downloadChunk;
    if (familyChunk == 0) return status::kNoCapability;
    if ((flags & CAP_FW_DOWNLOAD) == 0) return status::kNoCapability;

    // With neither a buffer id nor an offset to place a chunk by, the image must go in one command
    // and fit the data area whole.
    const uint32_t chunk = !Chunked(flags) ? length : familyChunk;
    if (bufferCapacity < chunk) return status::kNoCapability;
    if (length != 0 && Chunked(flags)) {
        // The chunk's number and offset must fit their fields; a wrapped one
        // would land in the wrong place of the drive's image.
        const uint64_t chunks = (uint64_t{length} + chunk - 1) / chunk;
        if ((flags & CAP_WB_BUFFER_ID) && chunks > kBufferIdLimit) return status::kNoCapability;
        // The start of the last chunk is what must fit: 70000 bytes in chunks of 32768 make 3
        // chunks, the last starting at 65536.
        if ((flags & CAP_WB_OFFSET) && (chunks - 1) * chunk >= kOffsetLimit) return status::kNoCapability;
    }
    plan->mode = (flags & CAP_WB_MODE7) ? WriteBufferMode::DownloadOffsetsSave : WriteBufferMode::DownloadSave;
    plan->chunk = chunk;
    uint32_t counter = 0;
    // The 64-bit offset cannot wrap when the last step passes 32 bits. An empty image never enters
    // the loop, even with a chunk of 0.
    for (uint64_t offset = 0; offset < length; offset += chunk, ++counter) {
        DownloadSegment segment;
        segment.imageOffset = static_cast<uint32_t>(offset);
        segment.length = static_cast<uint32_t>(std::min<uint64_t>(chunk, length - offset));
        segment.bufferId = (flags & CAP_WB_BUFFER_ID) ? static_cast<uint8_t>(counter) : 0;
        segment.bufferOffset = (flags & CAP_WB_OFFSET) ? static_cast<uint32_t>(offset) : 0;
        segment.command = WriteBufferCdb(plan->mode, segment.bufferId, segment.bufferOffset, segment.length);
        plan->segments.push_back(segment);
    }
    return status::kOk;
}

Status DownloadTerms::Plan(uint32_t length, DownloadPlan* plan) const
{
    return PlanDownload(adapterClass, flags, bufferCapacity, length, plan);
}

} // namespace veldrane
