// The names of what a device answers a command with: the status byte (SCSI
// Architecture Model), the sense key and the additional sense code and
// qualifier (SCSI Primary Commands). The sense bytes themselves are read by
// ReadSenseData (scsi/SenseData.h).
#pragma once

#include <cstdint>

namespace veldrane::scsi {

// "GOOD", "CHECK CONDITION", "BUSY", ...; "unknown" for other numbers.
const char* StatusName(uint32_t status);

// "NO SENSE" ... "COMPLETED"; "unknown" above 0Fh.
const char* SenseKeyName(uint8_t key);

// "POWER ON OCCURRED" for 29h/01h, ...; null for a pair without a name here.
const char* AdditionalSenseName(uint8_t asc, uint8_t ascq);

} // namespace veldrane::scsi
