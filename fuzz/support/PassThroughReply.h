// The steps every request reply target takes once the host holds its
// replies: opens the adapter, sends INQUIRY to channel 0, target 1, reads
// the sense data the adapter hands out and closes it again.
#pragma once

#include "adapters/Adapter.h"

namespace veldrane::fuzz {

void SendInquiryAndReadSense(Adapter& adapter);

} // namespace veldrane::fuzz
