// Which targets of one bus answered the inquiry probe, rescanned when the
// last scan is 30 seconds old.
#pragma once

#include "common/Status.h"

#include <cstdint>

namespace veldrane {

class Adapter;

constexpr uint32_t kRescanSeconds = 30;

class BusTargetMap {
public:
    BusTargetMap(Adapter& owner, int32_t bus) : owner_(&owner), bus_(bus) {}

    // Probes every target when the last complete scan is 30 seconds old.
    // newMask (optional) gets the targets that were not present before.
    // status::kOk, or status::kDevNotExist when the adapter's handle is not
    // open.
    Status Scan(uint16_t* newMask);
    // Scan if due, then the disk mask (disks != 0) or the present mask.
    uint16_t Query(uint32_t disks);

    int32_t presentCount = 0;
    uint16_t presentMask = 0;
    uint16_t previousMask = 0;
    uint16_t diskMask = 0;

    int32_t Bus() const { return bus_; }
    int32_t LastScan() const { return lastScan_; }

private:
    Adapter* owner_;
    int32_t bus_;
    int32_t lastScan_ = 0;
    bool scanned_ = false; // a clock that starts near 0 must still scan first
};

} // namespace veldrane
