// How the Linux host reports failures: every errno, and every host or driver
// error the SCSI generic driver gives, becomes the Windows error number with
// the same meaning, here and nowhere else.
#pragma once

#include <cstdint>

#include "common/Status.h"
#include "host/linux/SgTransport.h"

namespace veldrane::linux_host {

// errno → error number:
//   ENOENT 2 file not found        ENOTDIR 3 path not found   EACCES, EPERM 5 access denied
//   EBADF 6 invalid handle         ENOMEM 8 not enough memory EROFS 19 write protect
//   ENOMEDIUM 21 not ready         EBUSY 170 busy             EMFILE, ENFILE 4 too many open files
//   ENODEV, ENXIO 55 device gone   EINVAL, EFAULT 87 invalid parameter
//   ENOSPC 112 disk full           ENAMETOOLONG 206 name too long  EEXIST 183 already exists
//   ETIMEDOUT 121 time-out         ENOTTY, EOPNOTSUPP 1 invalid function
//   EIO and anything else 1117 I/O device error
Status WindowsError(int error);

// The failure of a command the SG_IO call carried, success when the device
// answered:
//   host status DID_NO_CONNECT (01h) 55 the device is gone
//   host status DID_BAD_TARGET (04h) 87 no such target (the families' "not there")
//   host status DID_TIME_OUT (03h), driver status DRIVER_TIMEOUT (06h) 121 time-out
//   host status DID_BUS_BUSY (02h), DID_IMM_RETRY (0Ch), DID_REQUEUE (0Dh) 170 busy
//   any other host status (DID_ABORT, DID_RESET, DID_ERROR, ...) 1117 I/O device error
//   any other driver status but DRIVER_SENSE (08h, sense was written) 1117
Status CommandFailure(const SgReply& reply);

} // namespace veldrane::linux_host
