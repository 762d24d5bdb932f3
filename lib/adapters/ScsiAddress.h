// The host's SCSI address of a device path (IOCTL_SCSI_GET_ADDRESS), and the
// three-byte address the library keeps for it.
#pragma once

#include "adapters/DeviceHandle.h"
#include "common/Status.h"
#include "veldrane.h"

#include <cstdint>

namespace veldrane {

struct HostScsiAddress {
    uint32_t length = 0;
    uint8_t port = 0;
    uint8_t path = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
};

// Asks an open handle for its SCSI address: 0, the host error, or 13 when the
// reply is shorter than the 8-byte record.
Status AskScsiAddress(DeviceHandle& handle, HostScsiAddress* address);
// Opens path without access rights, asks, closes.
Status AskScsiAddressOf(Host& host, const char* path, HostScsiAddress* address);

// adapter = port, channel = (lun << 3) | (path & 7), target = target.
MemberAddress PackedAddress(const HostScsiAddress& address);

inline bool SameAddress(const MemberAddress& a, const MemberAddress& b)
{
    return a.target == b.target && a.channel == b.channel && a.adapter == b.adapter;
}

} // namespace veldrane
