// Firmware download by WRITE BUFFER: the image in one command or in chunks, as
// the drive's capability flags say, then the wait while the drive resets into
// its new firmware.
#pragma once

#include "adapters/Adapter.h"
#include "capability/CapabilityTables.h"
#include "commands/DownloadPlan.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

// The wait before the first poll and the polls after it.
constexpr uint32_t kActivationWaitMs = 10000;
constexpr uint32_t kReadyPolls = 120;
constexpr uint32_t kReadyPollMs = 1000;
// The status with which a family reports a command that the drive's reset cut
// short; where the reset is expected it counts as success.
inline constexpr Status kResetDuringCommand = Status::Device(244);

struct DownloadRequest {
    const uint8_t* image = nullptr;
    uint32_t length = 0;
    uint32_t vendorCode = 0;              // 0: identify the drive by its INQUIRY data
    DownloadObserver* observer = nullptr; // told of every WRITE BUFFER, when given
};

// What DownloadImage reached: whether the command that failed (if any) was the
// image's last, after which the drive may reset into its new firmware.
struct DownloadProgress {
    bool lastChunkSent = false;
};

// The terms of a download to the drive at channel:target: the adapter's class
// and data area, and the drive's capability flags by the caller's vendor code
// or, for 0, by the drive's INQUIRY data (the one command this sends). Refused
// with status::kNoCapability for an IDE adapter or a drive not identified.
Status DownloadTermsOf(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target, uint32_t vendorCode,
                       DownloadTerms* terms);

// Sends the image by WRITE BUFFER as PlanDownload plans it. Refused with
// status::kNoCapability before any WRITE BUFFER: an IDE adapter, a drive not identified, or
// a plan refused. status::kBadArgument for a missing image with a length; 8 without a data
// area; else the first failing command's status.
Status DownloadImage(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target,
                     const DownloadRequest& request, DownloadProgress* progress = nullptr);

// Probe, ready check and download; then a 10-second wait and up to 120 ready
// checks a second apart. The target is released on every way out.
Status FirmwareDownloadSequence(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target,
                                const DownloadRequest& request);

} // namespace veldrane
