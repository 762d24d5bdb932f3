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

// The largest image the terms take (PlanDownload's own limits, found by
// asking it), 0 when the disk takes none.
uint32_t LargestImage(const DownloadTerms& terms);

// The library's terms of a download to this disk, as the download itself finds
// them (the drive identified by its INQUIRY data).
Status DownloadTermsOf(const MemberAddress& address, DownloadTerms* terms);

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
