// The names of the status numbers (common/Status.h): the host error numbers as
// the Windows API names them and the library's own statuses as the public
// header names them. In a public number the SCSI status byte of a device
// command shares the number space (2 is also CHECK CONDITION, 8 also BUSY);
// this table names the host's and the library's meaning, scsi/SenseNames.h the
// device's.
#pragma once

#include <cstdint>

namespace veldrane {

// "ERROR_FILE_NOT_FOUND", "SCSI_ERR_NO_CAPABILITY", ...; null for 0 and for a
// number without a name here.
const char* StatusName(uint32_t status);

} // namespace veldrane
