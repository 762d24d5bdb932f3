// The download itself and what follows it: once the library's download sequence
// has seen the disk ready again, the disk's INQUIRY data tell which revision
// runs now.
#pragma once

#include "cli/Report.h"
#include "cli/UpdateChecks.h"
#include "tool/ImageFile.h"

namespace veldrane::cli {

// Sends the image and reports one of: activated (the new revision runs; or,
// without a known new revision, another one than before), downloaded but not
// yet active (the old revision still runs), an unexpected revision, or the
// failed download.
ExitStatus DownloadAndVerify(const MemberAddress& address, const ombrelix::FirmwareImage& image,
                             const Revisions& revisions, Report& report);

} // namespace veldrane::cli
