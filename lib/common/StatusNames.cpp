#include "common/StatusNames.h"

#include "common/NameTable.h"
#include "common/Status.h"

namespace veldrane {

namespace {

const NamedNumber kNames[] = {
    {status::kInvalidFunction, "ERROR_INVALID_FUNCTION"},
    {status::kFileNotFound, "ERROR_FILE_NOT_FOUND"},
    {status::kPathNotFound, "ERROR_PATH_NOT_FOUND"},
    {status::kAccessDenied, "ERROR_ACCESS_DENIED"},
    {status::kInvalidHandle, "ERROR_INVALID_HANDLE"},
    {status::kNotEnoughMemory, "ERROR_NOT_ENOUGH_MEMORY"},
    {status::kInvalidData, "ERROR_INVALID_DATA"},
    {status::kWriteProtect, "ERROR_WRITE_PROTECT"},
    {status::kNotReady, "ERROR_NOT_READY"},
    {status::kGenFailure, "ERROR_GEN_FAILURE"},
    {status::kSharingViolation, "ERROR_SHARING_VIOLATION"},
    {status::kNotSupported, "ERROR_NOT_SUPPORTED"},
    {status::kDevNotExist, "ERROR_DEV_NOT_EXIST"},
    {status::kInvalidParameter, "ERROR_INVALID_PARAMETER"},
    {status::kOpenFailed, "ERROR_OPEN_FAILED"},
    {status::kDiskFull, "ERROR_DISK_FULL"},
    {status::kSemTimeout, "ERROR_SEM_TIMEOUT"},
    {status::kInsufficientBuffer, "ERROR_INSUFFICIENT_BUFFER"},
    {status::kInvalidName, "ERROR_INVALID_NAME"},
    {status::kModNotFound, "ERROR_MOD_NOT_FOUND"},
    {status::kProcNotFound, "ERROR_PROC_NOT_FOUND"},
    {status::kDirectAccessHandle, "ERROR_DIRECT_ACCESS_HANDLE"},
    {status::kAlreadyExists, "ERROR_ALREADY_EXISTS"},
    {status::kMoreData, "ERROR_MORE_DATA"},
    {status::kNoMoreItems, "ERROR_NO_MORE_ITEMS"},
    {status::kIoDevice, "ERROR_IO_DEVICE"},
    {status::kBadDevice, "ERROR_BAD_DEVICE"},
    {status::kScsiNotSupported, "SCSI_NOT_SUPPORTED"},
    {status::kNoCapability, "SCSI_ERR_NO_CAPABILITY"},
    {status::kNoLogicalDrive, "SCSI_ERR_NO_LOGICAL_DRIVE"},
    {status::kNoMemory, "SCSI_ERR_NO_MEMORY"},
    {status::kDataTooLong, "SCSI_ERR_DATA_TOO_LONG"},
    {status::kNoVolume, "SCSI_ERR_NO_VOLUME"},
    {status::kBadArgument, "SCSI_ERR_BAD_ARGUMENT"},
    {status::kNoInquiryData, "SCSI_ERR_NO_INQUIRY_DATA"},
    {status::kNoDriveLetter, "SCSI_ERR_NO_DRIVE_LETTER"},
    {status::kNotMapped, "SCSI_ERR_NOT_MAPPED"},
    {status::kNotReachable, "SCSI_ERR_NOT_REACHABLE"},
    {status::kNotInConfig, "SCSI_ERR_NOT_IN_CONFIG"},
    {status::kHazard, "SCSI_ERR_HAZARD"},
};

} // namespace

const char* StatusName(uint32_t status) { return NameIn(kNames, status); }

} // namespace veldrane
