// How a firmware image goes to a drive: the WRITE BUFFER mode, the chunk size
// and every command with its buffer id and offset, decided from the drive's
// capability flags and the adapter. The download sends exactly this plan, and
// a dry run shows it without sending anything.
#pragma once

#include "common/Status.h"
#include "scsi/CommandBlocks.h"
#include "scsi/SenseData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldrane {

struct DownloadSegment {
    uint32_t imageOffset = 0;  // where in the image the segment starts
    uint32_t length = 0;       // bytes it carries
    uint8_t bufferId = 0;      // the WRITE BUFFER's buffer id field
    uint32_t bufferOffset = 0; // and its buffer offset field
    Cdb command;               // the WRITE BUFFER that carries it
};

struct DownloadPlan {
    WriteBufferMode mode = WriteBufferMode::DownloadSave;
    uint32_t chunk = 0; // bytes a WRITE BUFFER carries at most; the whole image when it goes in one
    std::vector<DownloadSegment> segments;
};

// What the plan of a drive's download depends on besides the image's length.
struct DownloadTerms {
    uint32_t adapterClass = 0;
    uint32_t flags = 0;          // the drive's capability flags
    uint32_t bufferCapacity = 0; // the adapter's data area

    // PlanDownload over these terms.
    Status Plan(uint32_t length, DownloadPlan* plan) const;
};

// The plan of an image of `length` bytes for a drive with these capability
// flags, behind an adapter of this class whose data area holds bufferCapacity
// bytes; a chunked image goes in the chunks of the adapter's family row.
// Refused with status::kNoCapability: a family that takes no download (IDE),
// a drive without the download flag, a chunk larger than the data area, more
// chunks than the buffer id counts or an offset beyond its field. An empty
// image has no segments.
Status PlanDownload(uint32_t adapterClass, uint32_t flags, uint32_t bufferCapacity, uint32_t length,
                    DownloadPlan* plan);

// Told after each WRITE BUFFER of a download: the segment, its place in the
// plan, the status it got and, after CHECK CONDITION, the drive's sense.
class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;
    virtual void SegmentSent(const DownloadSegment& segment, std::size_t index, std::size_t count, Status result,
                             const SenseData& sense) = 0;
};

} // namespace veldrane
