// The port driver's inquiry cache, laid out as IOCTL_SCSI_GET_INQUIRY_DATA
// returns it: SCSI_ADAPTER_BUS_INFO (the number of buses, then one
// SCSI_BUS_DATA per bus) followed by the SCSI_INQUIRY_DATA entries of the
// cached devices, bus by bus in the order given, each 4-byte aligned.
#pragma once

#include <cstdint>
#include <vector>

namespace veldrane {

struct CachedUnit {
    uint8_t target = 0;
    uint8_t lun = 0;
    bool claimed = false;         // a class driver owns the device
    std::vector<uint8_t> inquiry; // its INQUIRY data as the port read them
};

struct CachedBus {
    uint8_t initiatorId = 7; // the host adapter's own id on this bus
    std::vector<CachedUnit> units;
};

std::vector<uint8_t> InquiryCacheReply(const std::vector<CachedBus>& buses);

} // namespace veldrane
