// The replies of a disk's address and geometry queries (IOCTL_SCSI_GET_ADDRESS,
// IOCTL_DISK_GET_DRIVE_GEOMETRY), laid out as the host returns them.
#pragma once

#include <cstdint>

#include "common/Status.h"

namespace veldrane {

struct DiskAddress {
    uint8_t port = 0;
    uint8_t path = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
};

// SCSI_ADDRESS; status::kInsufficientBuffer when out has no room for it.
Status ScsiAddressReply(const DiskAddress& address, uint8_t* out, uint32_t outSize, uint32_t* returned);

// DISK_GEOMETRY of a disk of `sectors` 512-byte sectors, in the translated
// geometry of 255 heads and 63 sectors a track (whole cylinders only); the
// media type says fixed or removable. status::kInsufficientBuffer when out has
// no room for it.
Status DriveGeometryReply(uint64_t sectors, bool removable, uint8_t* out, uint32_t outSize, uint32_t* returned);

} // namespace veldrane
