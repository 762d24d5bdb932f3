// The download as the library plans and sends it: the plan for one disk (from
// the library's own planning function, over the drive's capability flags and
// the adapter), its text and JSON, and an observer of each WRITE BUFFER sent
// that draws the progress line and keeps the failing segment.
#pragma once

#include "cli/Report.h"
#include "commands/DownloadPlan.h"

#include <cstddef>
#include <optional>

namespace veldrane::cli {

// What the plan of a disk depends on besides the image's length.
struct DiskDownload {
    uint32_t adapterClass = 0;
    uint32_t flags = 0; // the drive's capability flags
    uint32_t bufferCapacity = 0;

    Status Plan(uint32_t length, DownloadPlan* plan) const;
    // The largest image the plan takes, 0 when the disk takes none.
    uint32_t LargestImage() const;
};

// Asks the library for the adapter and the drive's capability flags, as the
// download itself does (the drive identified by its INQUIRY data).
Status DiskDownloadOf(const MemberAddress& address, DiskDownload* disk);

Json PlanJson(const DownloadPlan& plan);
std::string PlanText(const DownloadPlan& plan);

// Told of each WRITE BUFFER: draws "segment i/n, bytes" on a terminal (one
// line, rewritten), keeps the first that failed.
class SegmentWatch : public DownloadObserver {
public:
    struct Failure {
        std::size_t index = 0;
        std::size_t count = 0;
        uint32_t status = 0;
        SenseData sense;
    };

    SegmentWatch(std::FILE* terminal, uint32_t imageBytes) : terminal_(terminal), imageBytes_(imageBytes) {}
    void SegmentSent(const DownloadSegment& segment, std::size_t index, std::size_t count, Status result,
                     const SenseData& sense) override;
    // Ends the progress line, if one was drawn.
    void Finish();

    std::size_t Sent() const { return sent_; }
    const std::optional<Failure>& Failed() const { return failed_; }

private:
    std::FILE* terminal_; // null: no progress line
    uint32_t imageBytes_;
    uint32_t bytes_ = 0;
    std::size_t sent_ = 0;
    bool drawn_ = false;
    std::optional<Failure> failed_;
};

// "segment 2 of 2: CHECK CONDITION, sense key 4h HARDWARE ERROR, ASC/ASCQ
// 44h/00h INTERNAL TARGET FAILURE" and its JSON.
std::string FailureText(const SegmentWatch::Failure& failure);
Json FailureJson(const SegmentWatch::Failure& failure);

} // namespace veldrane::cli
