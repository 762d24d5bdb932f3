// The names of SCSI operation codes, as the SCSI Primary and Block Commands
// standards name them for a direct-access device.
#pragma once

#include <cstdint>

namespace veldrane::scsi {

// "INQUIRY", "READ CAPACITY(10)", ...; "unknown" for a code without a name.
const char* OperationName(uint8_t opcode);

} // namespace veldrane::scsi
