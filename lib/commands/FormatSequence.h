// Low-level format of one drive: probe, ready check, a one-block read, the
// mode page fix-up and FORMAT UNIT without a parameter list.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

// Clears the two vendor bits of mode page 00h (page bytes 14 bit 3 and 15 bit
// 2) before a format when either is set. A drive that does not answer the page,
// or whose page does not carry them, is left alone: 0. Otherwise the status of
// MODE SELECT.
Status FixModePage(Adapter& adapter, uint8_t channel, uint8_t target);

// The first failing status of the steps, else that of FORMAT UNIT. The target
// is released on every way out.
Status FormatSequence(Adapter& adapter, uint8_t channel, uint8_t target);

} // namespace veldrane
