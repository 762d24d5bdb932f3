/*
 * Probes the targets of one bus through the owning adapter and records in 16-bit masks which ones
 * answered and which of those are disks. Target n is bit n of each mask. Query goes through Scan
 * first, which returns without probing while the last complete scan is recent.
 */
#include "adapters/BusTargetMap.h"

#include "adapters/Adapter.h"
#include "common/Status.h"
#include "host/Host.h"
#include "scsi/Layout.h"
#include "scsi/StandardInquiry.h"

#include <optional>

namespace veldrane {

Status BusTargetMap::Scan(uint16_t* newMask)
{
    if (newMask) *newMask = 0;
    const uint32_t now = owner_->Context().host.WallSeconds();
    // With the last scan at 100, a clock of 129 gives 29 and returns; 130 scans. A clock set back
    // wraps to a huge unsigned difference and scans too.
    if (scanned_ && now - static_cast<uint32_t>(lastScan_) < kRescanSeconds) return status::kOk;

    presentCount = 0;
    previousMask = presentMask;
    presentMask = 0;
    diskMask = 0;
    const uint8_t channel = static_cast<uint8_t>(bus_);
    for (uint32_t target = 0; target < owner_->MaxTargets() && target < 16; ++target) {
        Status result = owner_->InquiryProbe(channel, static_cast<uint8_t>(target));
        if (result == status::kDevNotExist) return result;
        if (result != status::kOk) continue;
        const uint16_t bit = static_cast<uint16_t>(1u << target);
        if (!(presentMask & bit)) ++presentCount;
        presentMask |= bit;
        // Must be read before the next probe overwrites the data area.
        const std::optional<StandardInquiry> inquiry = owner_->ProbedInquiry();
        if (inquiry && inquiry->deviceType == scsi::inquiry::kTypeDisk) diskMask |= bit;
    }
    lastScan_ = static_cast<int32_t>(now);
    scanned_ = true;
    if (newMask) *newMask = static_cast<uint16_t>(presentMask & ~previousMask);
    return status::kOk;
}

uint16_t BusTargetMap::Query(uint32_t disks)
{
    static_cast<void>(Scan(nullptr)); // a failed scan leaves the masks of the last
    return disks ? diskMask : presentMask;
}

} // namespace veldrane
