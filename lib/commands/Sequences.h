// The command sequences run on one target of one adapter whatever its family:
// written against the adapter's virtual operations only, so that plain
// pass-through, a RAID driver and a vendor path all run them unchanged. Data a
// command reads stays in the adapter's data area.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

// TEST UNIT READY, sent once more after CHECK CONDITION, whatever its sense
// (a unit attention among them, so it is sent directly and not through the
// adapter's SequenceIn, which would add a send); the last status.
Status ReadyCheck(Adapter& adapter, uint8_t channel, uint8_t target);

// READ CAPACITY(10): the address of the last logical block (not the count).
Status ReadCapacity(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t* lastBlock);

// LOG SENSE(10) of a page, cumulative values, allocation 511. The data area is
// cleared first, so a short page reads as zeros beyond its end.
constexpr uint32_t kLogPageAllocation = 511;
Status ReadLogPage(Adapter& adapter, uint8_t channel, uint8_t target, uint8_t page);

// Reads the transfer size's worth of blocks in reads of 4 blocks, starting at
// logical block 204h and stepping by 100h.
Status ExerciseTarget(Adapter& adapter, uint8_t channel, uint8_t target);

// ExerciseTarget on every target of the 16-bit mask below the adapter's
// target count, except its initiator id: 0 when one passed, else the status of
// the last that failed (0 when none was tried).
Status ExerciseTargets(Adapter& adapter, uint8_t channel, uint16_t targets);

} // namespace veldrane
