/*
 * Translates Linux failures into Windows error numbers in two separate steps. WindowsError looks
 * up an errno from a call that failed, while CommandFailure judges the reply of an SG_IO call that
 * itself went through. A caller therefore checks the errno first and reads the reply only when
 * there was none.
 */
#include "host/linux/HostErrors.h"

#include <cerrno>

#include "common/Status.h"

namespace veldrane::linux_host {

namespace {

constexpr Status kTooManyOpenFiles = Status::Host(4);
constexpr Status kBusy = Status::Host(170);
constexpr Status kNameTooLong = Status::Host(206);

struct ErrnoRow {
    int error;
    Status windows;
};

constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, status::kFileNotFound},  {ENOTDIR, status::kPathNotFound},    {EACCES, status::kAccessDenied},
    {EPERM, status::kAccessDenied},   {EBADF, status::kInvalidHandle},     {ENOMEM, status::kNotEnoughMemory},
    {EROFS, status::kWriteProtect},   {ENOMEDIUM, status::kNotReady},      {EBUSY, kBusy},
    {EMFILE, kTooManyOpenFiles},      {ENFILE, kTooManyOpenFiles},         {ENODEV, status::kDevNotExist},
    {ENXIO, status::kDevNotExist},    {EINVAL, status::kInvalidParameter}, {EFAULT, status::kInvalidParameter},
    {ENOSPC, status::kDiskFull},      {ENAMETOOLONG, kNameTooLong},        {EEXIST, status::kAlreadyExists},
    {ETIMEDOUT, status::kSemTimeout}, {ENOTTY, status::kInvalidFunction},  {EOPNOTSUPP, status::kInvalidFunction},
    {EIO, status::kIoDevice},
};

// Host statuses of the SCSI mid level (DID_*).
constexpr uint16_t kDidOk = 0x00;
constexpr uint16_t kDidNoConnect = 0x01;
constexpr uint16_t kDidBusBusy = 0x02;
constexpr uint16_t kDidTimeOut = 0x03;
constexpr uint16_t kDidBadTarget = 0x04;
constexpr uint16_t kDidImmRetry = 0x0C;
constexpr uint16_t kDidRequeue = 0x0D;
// Driver statuses (DRIVER_*): the low nibble; DRIVER_SENSE only says that sense was written.
constexpr uint16_t kDriverStatusMask = 0x0F;
constexpr uint16_t kDriverTimeout = 0x06;
constexpr uint16_t kDriverSense = 0x08;

} // namespace

// Meant for a real failure: 0 is not in the table, so it too would come back as an I/O device
// error.
Status WindowsError(int error)
{
    for (const ErrnoRow& row : kErrnoTable) {
        if (row.error == error) return row.windows;
    }
    return status::kIoDevice;
}

// The host status is judged first, and the driver status counts only when the host status is 0.
// The SCSI status in the reply is not looked at, so a device that answered with a check condition
// still gives success here, and the caller passes that status on.
Status CommandFailure(const SgReply& reply)
{
    switch (reply.hostStatus) {
    case kDidOk:
        break;
    case kDidNoConnect:
        return status::kDevNotExist;
    case kDidBadTarget:
        return status::kInvalidParameter;
    case kDidTimeOut:
        return status::kSemTimeout;
    case kDidBusBusy:
    case kDidImmRetry:
    case kDidRequeue:
        return kBusy;
    default:
        return status::kIoDevice;
    }
    // Only the low nibble decides: 0x28 becomes 0x08, sense written, which is success.
    const uint16_t driver = reply.driverStatus & kDriverStatusMask;
    if (driver == kDriverTimeout) return status::kSemTimeout;
    if (driver != 0 && driver != kDriverSense) return status::kIoDevice;
    return status::kOk;
}

} // namespace veldrane::linux_host
