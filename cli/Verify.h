// The download itself and what follows it: once the library's download sequence
// has seen the disk ready again, the disk's INQUIRY data tell which revision
// runs now.
#pragma once

#include "cli/DownloadSteps.h"
#include "cli/Report.h"
#include "cli/UpdateChecks.h"
#include "tool/ImageFile.h"

namespace veldrane::cli {

// Sends the image as planned, with a progress line on a terminal, and reports
// one of: activated (the new revision runs; or, without a known new revision,
// another one than before), downloaded but not yet active (the old revision
// still runs), an unexpected revision, or the failed download with its
// segment and sense.
ExitStatus DownloadAndVerify(const MemberAddress& address, const ombrelix::FirmwareImage& image,
                             const Revisions& revisions, std::size_t segments, Report& report);

} // namespace veldrane::cli
