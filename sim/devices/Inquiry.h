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

// Standard INQUIRY data: byte 0 type, byte 1 bit 7 removable, byte 2 version,
// byte 3 response format 2, byte 4 additional length (length - 5), 8-15
// vendor, 16-31 product, 32-35 revision, 36.. serial; text blank-padded.
Bytes BuildInquiry(const InquiryIdentity& identity);

constexpr size_t kInquirySerialOffset = 36;
constexpr size_t kInquirySerialWidth = 20;

// The initiator id the cache reports for every bus of the port: its first
// non-zero initiator id, else 7.
uint8_t CacheInitiatorId(const PortSpec& port);

// SCSI_ADAPTER_BUS_INFO (byte 0 number of buses, from byte 4 one 8-byte
// SCSI_BUS_DATA per bus) followed by the SCSI_INQUIRY_DATA entries of the
// cached devices, bus by bus in description order, each 4-byte aligned. A port
// that gives its own cache bytes gets those.
Bytes BuildInquiryCache(const PortSpec& port);

} // namespace veldrane::sim
