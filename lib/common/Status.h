// Results: the Status type every operation of the library and its host
// returns, and the one list of the numbers it carries. A status is 0 for
// success, a host error number (the same on every backend, as the Windows API
// numbers them), one of the library's own statuses of the public interface, or
// the SCSI status byte of a device command (2 CHECK CONDITION, 8 BUSY, ...).
// Numbers pass through unchanged unless a rule names a mapping.
#pragma once

#include "veldrane.h"

#include <cstdint>
#include <ostream>

namespace veldrane {

class [[nodiscard]] Status {
public:
    constexpr Status() = default;
    // Any number of the list below, a host's answer or a device's status byte.
    constexpr Status(uint32_t code) : code_(code) {}

    constexpr uint32_t Code() const { return code_; }
    constexpr bool Ok() const { return code_ == 0; }

    friend constexpr bool operator==(Status a, Status b) { return a.code_ == b.code_; }
    friend std::ostream& operator<<(std::ostream& out, Status status) { return out << status.code_; }

private:
    uint32_t code_ = 0;
};

namespace status {

constexpr uint32_t kOk = 0;

// Host error numbers.
constexpr uint32_t kInvalidFunction = 1;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotEnoughMemory = ERROR_NOT_ENOUGH_MEMORY; // 8
constexpr uint32_t kInvalidData = 13;
constexpr uint32_t kWriteProtect = 19;
constexpr uint32_t kNotReady = 21;
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kDevNotExist = ERROR_DEV_NOT_EXIST;          // 55
constexpr uint32_t kInvalidParameter = ERROR_INVALID_PARAMETER; // 87
constexpr uint32_t kOpenFailed = ERROR_OPEN_FAILED;             // 110
constexpr uint32_t kDiskFull = 112;
constexpr uint32_t kInsufficientBuffer = 122;
constexpr uint32_t kSemTimeout = 121;
constexpr uint32_t kInvalidName = 123;
constexpr uint32_t kModNotFound = ERROR_MOD_NOT_FOUND; // 126
constexpr uint32_t kProcNotFound = 127;
constexpr uint32_t kDirectAccessHandle = ERROR_DIRECT_ACCESS_HANDLE; // 130
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kMoreData = 234;
constexpr uint32_t kNoMoreItems = 259;
constexpr uint32_t kIoDevice = 1117;
constexpr uint32_t kBadDevice = ERROR_BAD_DEVICE; // 1200

// The library's own statuses.
constexpr uint32_t kPassThroughRefused = 4;
constexpr uint32_t kScsiNotSupported = SCSI_NOT_SUPPORTED;
constexpr uint32_t kNoCapability = SCSI_ERR_NO_CAPABILITY;
constexpr uint32_t kNoLogicalDrive = SCSI_ERR_NO_LOGICAL_DRIVE;
constexpr uint32_t kNoMemory = SCSI_ERR_NO_MEMORY;
constexpr uint32_t kDataTooLong = SCSI_ERR_DATA_TOO_LONG;
constexpr uint32_t kNoVolume = SCSI_ERR_NO_VOLUME;
constexpr uint32_t kBadArgument = SCSI_ERR_BAD_ARGUMENT;
constexpr uint32_t kNoInquiryData = SCSI_ERR_NO_INQUIRY_DATA;
constexpr uint32_t kNoDriveLetter = SCSI_ERR_NO_DRIVE_LETTER;
constexpr uint32_t kNotMapped = SCSI_ERR_NOT_MAPPED;
constexpr uint32_t kNotReachable = SCSI_ERR_NOT_REACHABLE;
constexpr uint32_t kNotInConfig = SCSI_ERR_NOT_IN_CONFIG;
constexpr uint32_t kHazard = SCSI_ERR_HAZARD;

} // namespace status

} // namespace veldrane
