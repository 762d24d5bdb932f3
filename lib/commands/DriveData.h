// Small steps every drive command shares: reading a reply from the adapter's
// data area, and the sense data of the command before.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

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
