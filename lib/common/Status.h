// Short names for the status values of the public interface, for use inside
// the library. Host error numbers pass through unchanged.
#pragma once

#include "veldrane.h"

#include <cstdint>

namespace veldrane::status {

constexpr uint32_t kOk = 0;
constexpr uint32_t kPassThroughRefused = 4;
constexpr uint32_t kNotEnoughMemory = ERROR_NOT_ENOUGH_MEMORY;
constexpr uint32_t kDevNotExist = ERROR_DEV_NOT_EXIST;
constexpr uint32_t kInvalidParameter = ERROR_INVALID_PARAMETER;
constexpr uint32_t kOpenFailed = ERROR_OPEN_FAILED;
constexpr uint32_t kModNotFound = ERROR_MOD_NOT_FOUND;
constexpr uint32_t kDirectAccessHandle = ERROR_DIRECT_ACCESS_HANDLE;
constexpr uint32_t kBadDevice = ERROR_BAD_DEVICE;
constexpr uint32_t kNotSupported = SCSI_NOT_SUPPORTED;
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

} // namespace veldrane::status
