// What the capability tables say about one drive: its revision key, the vendor
// of the row that identified it and the capability flags of that row.
#pragma once

#include <cstdint>

namespace veldrane {

struct CapabilityRecord {
    char key[5];            // 4-character revision key and terminator; empty in a row without key
    const char* vendorName; // none for the fall-back rows
    uint32_t vendorCode;
    uint32_t flags;
};

// Vendor codes.
constexpr uint32_t kVendorUnidentified = 0;
constexpr uint32_t kVendorQuantum = 1;
constexpr uint32_t kVendorSeagate = 2;
constexpr uint32_t kVendorIbm = 3;
constexpr uint32_t kVendorFujitsu = 4;
constexpr uint32_t kVendorWesternDigital = 5;
constexpr uint32_t kVendorHitachi = 6;
// Sold under the maker's own "ZQ" vendor identification, actual maker not found.
constexpr uint32_t kVendorBranded = 7;

// Capability flags.
constexpr uint32_t CAP_FW_DOWNLOAD = 0x0001;   // firmware download permitted
constexpr uint32_t CAP_WB_BUFFER_ID = 0x0002;  // WRITE BUFFER: chunk counter in the buffer-id byte
constexpr uint32_t CAP_WB_OFFSET = 0x0004;     // WRITE BUFFER: running byte offset in the offset bytes
constexpr uint32_t CAP_WB_MODE7 = 0x0008;      // WRITE BUFFER mode 7 instead of mode 5
constexpr uint32_t CAP_LOG32_PRESENT = 0x0100; // log page 32h known to be supported
constexpr uint32_t CAP_LOG32_ABSENT = 0x0200;  // log page 32h known not to be supported
constexpr uint32_t CAP_DST_ABSENT = 0x0400;    // drive self-test known not to be available
constexpr uint32_t CAP_DST_PRESENT = 0x0800;   // drive self-test known to be available

} // namespace veldrane
