// Device control codes of the host's storage drivers, values as the Windows
// driver kit defines them (CTL_CODE of device type, function, method, access).
#pragma once

#include <cstdint>

namespace veldrane::win {

// SCSI port: IOCTL_SCSI_BASE 4, buffered.
constexpr uint32_t kIoctlScsiGetInquiryData = 0x4100C; // function 403h, any access
constexpr uint32_t kIoctlScsiGetAddress = 0x41018;     // function 406h, any access
constexpr uint32_t kIoctlScsiPassThrough = 0x4D004;    // function 401h, read and write access
constexpr uint32_t kIoctlScsiMiniport = 0x4D008;       // function 402h, read and write access

// Disk: IOCTL_DISK_BASE 7.
constexpr uint32_t kIoctlDiskGetDriveGeometry = 0x70000; // function 0, any access
constexpr uint32_t kSmartGetVersion = 0x74080;           // function 20h, read access
constexpr uint32_t kSmartSendDriveCommand = 0x7C084;     // function 21h, read and write access
constexpr uint32_t kSmartRcvDriveData = 0x7C088;         // function 22h, read and write access

// Volume: IOCTL_VOLUME_BASE 'V'.
constexpr uint32_t kIoctlVolumeGetDiskExtents = 0x560000; // function 0, any access

// The IDAC controllers' RAID driver ("\\.\ZQNn"): device type 4, buffered.
constexpr uint32_t kIoctlIdacRequest = 0x4204C; // function 813h, any access

// The access a control code asks of the handle: bits 14-15 of the code.
constexpr uint32_t kControlAccessShift = 14;
constexpr uint32_t kControlAccessRead = 1;
constexpr uint32_t kControlAccessWrite = 2;
constexpr uint32_t ControlAccess(uint32_t code) { return (code >> kControlAccessShift) & 3; }

} // namespace veldrane::win
