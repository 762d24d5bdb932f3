// Small steps every drive command shares: sending a command whose reply is read
// afterwards from the adapter's data area, and reading the sense data of the
// command before.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"
#include "scsi/CommandBlocks.h"

#include <cstdint>

namespace veldrane {

// Clears the data area for the bytes the command may return, then sends it
// with CommandIn. Whatever the device leaves unwritten reads as zero, never as
// the reply of an earlier command. 8 when there is no data area.
Status CommandForData(Adapter& adapter, uint8_t channel, uint8_t target, const Cdb& cdb);

// The adapter's data area without allocating, and the bytes of it a reply of
// `length` bytes may occupy (0 when there is none).
const uint8_t* ReplyBytes(Adapter& adapter, uint32_t length, uint32_t* available);

// The additional sense code and qualifier of the last command, when the adapter
// kept sense data that reaches them.
struct SenseCodes {
    bool present = false;
    uint8_t asc = 0;
    uint8_t ascq = 0;
};
SenseCodes LastSenseCodes(Adapter& adapter);

} // namespace veldrane
