/*
 * Turns a bare status number into the symbolic name of its constant, by a linear search through
 * one table that holds host error numbers and the library's own statuses together.
 */
#include "common/StatusNames.h"

#include "common/NameTable.h"
#include "common/Status.h"

namespace veldrane {

namespace {

// Each key is taken from its status constant, so a changed number carries over here, but a new
// status needs its own row to have a name. The rows hold numbers without their origin; should two
// rows share a number, the earlier one gives the name.
const NamedNumber kNames[] = {
    {status::kInvalidFunction.Number(), "ERROR_INVALID_FUNCTION"},
    {status::kFileNotFound.Number(), "ERROR_FILE_NOT_FOUND"},
    {status::kPathNotFound.Number(), "ERROR_PATH_NOT_FOUND"},
    {status::kAccessDenied.Number(), "ERROR_ACCESS_DENIED"},
    {status::kInvalidHandle.Number(), "ERROR_INVALID_HANDLE"},
    {status::kNotEnoughMemory.Number(), "ERROR_NOT_ENOUGH_MEMORY"},
    {status::kInvalidData.Number(), "ERROR_INVALID_DATA"},
    {status::kWriteProtect.Number(), "ERROR_WRITE_PROTECT"},
    {status::kNotReady.Number(), "ERROR_NOT_READY"},
    {status::kGenFailure.Number(), "ERROR_GEN_FAILURE"},
    {status::kSharingViolation.Number(), "ERROR_SHARING_VIOLATION"},
    {status::kNotSupported.Number(), "ERROR_NOT_SUPPORTED"},
    {status::kDevNotExist.Number(), "ERROR_DEV_NOT_EXIST"},
    {status::kInvalidParameter.Number(), "ERROR_INVALID_PARAMETER"},
    {status::kOpenFailed.Number(), "ERROR_OPEN_FAILED"},
    {status::kDiskFull.Number(), "ERROR_DISK_FULL"},
    {status::kSemTimeout.Number(), "ERROR_SEM_TIMEOUT"},
    {status::kInsufficientBuffer.Number(), "ERROR_INSUFFICIENT_BUFFER"},
    {status::kInvalidName.Number(), "ERROR_INVALID_NAME"},
    {status::kModNotFound.Number(), "ERROR_MOD_NOT_FOUND"},
    {status::kProcNotFound.Number(), "ERROR_PROC_NOT_FOUND"},
    {status::kDirectAccessHandle.Number(), "ERROR_DIRECT_ACCESS_HANDLE"},
    {status::kAlreadyExists.Number(), "ERROR_ALREADY_EXISTS"},
    {status::kMoreData.Number(), "ERROR_MORE_DATA"},
    {status::kNoMoreItems.Number(), "ERROR_NO_MORE_ITEMS"},
    {status::kIoDevice.Number(), "ERROR_IO_DEVICE"},
    {status::kBadDevice.Number(), "ERROR_BAD_DEVICE"},
    {status::kScsiNotSupported.Number(), "SCSI_NOT_SUPPORTED"},
    {status::kNoCapability.Number(), "SCSI_ERR_NO_CAPABILITY"},
    {status::kNoLogicalDrive.Number(), "SCSI_ERR_NO_LOGICAL_DRIVE"},
    {status::kNoMemory.Number(), "SCSI_ERR_NO_MEMORY"},
    {status::kDataTooLong.Number(), "SCSI_ERR_DATA_TOO_LONG"},
    {status::kNoVolume.Number(), "SCSI_ERR_NO_VOLUME"},
    {status::kBadArgument.Number(), "SCSI_ERR_BAD_ARGUMENT"},
    {status::kNoInquiryData.Number(), "SCSI_ERR_NO_INQUIRY_DATA"},
    {status::kNoDriveLetter.Number(), "SCSI_ERR_NO_DRIVE_LETTER"},
    {status::kNotMapped.Number(), "SCSI_ERR_NOT_MAPPED"},
    {status::kNotReachable.Number(), "SCSI_ERR_NOT_REACHABLE"},
    {status::kNotInConfig.Number(), "SCSI_ERR_NOT_IN_CONFIG"},
    {status::kHazard.Number(), "SCSI_ERR_HAZARD"},
};

} // namespace

// Gives null when no row matches, as for 0 (success) or kPassThroughRefused (4), so callers must
// check before printing. The origin is lost in the argument: 2 gives ERROR_FILE_NOT_FOUND even if
// it came from a device's status byte. The names are string literals, so the pointer stays valid
// and must not be freed.
const char* StatusName(uint32_t status) { return NameIn(kNames, status); }

} // namespace veldrane
