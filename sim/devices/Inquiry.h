// INQUIRY data of simulated devices and the port driver's inquiry cache, laid
// out as the host's IOCTL_SCSI_GET_INQUIRY_DATA returns it.
#pragma once

#include <cstdint>
#include <string>

#include "sim/Bytes.h"
#include "sim/description/Description.h"

namespace veldrane::sim {

struct InquiryIdentity {
    uint8_t peripheralType = 0;
    bool removable = false;
    uint8_t version = 2;
    std::string vendor;   // at most 8 characters
    std::string product;  // at most 16
    std::string revision; // at most 4
    std::string serial;   // at most 20, placed from byte 36
    uint32_t length = 96; // 36..240, and room for the serial
};

// Standard INQUIRY data (ScsiLayout.h): the type, the removable bit, the
// version, response format 2, the additional length, then vendor, product,
// revision and serial, text blank-padded; every other byte 0.
Bytes BuildInquiry(const InquiryIdentity& identity);

// The initiator id the cache reports for every bus of the port: its first
// non-zero initiator id, else 7.
uint8_t CacheInitiatorId(const PortSpec& port);

// SCSI_ADAPTER_BUS_INFO (the number of buses, then one SCSI_BUS_DATA per bus)
// followed by the SCSI_INQUIRY_DATA entries of the cached devices, bus by bus
// in description order, each 4-byte aligned. A port that gives its own cache
// bytes gets those.
Bytes BuildInquiryCache(const PortSpec& port);

} // namespace veldrane::sim
