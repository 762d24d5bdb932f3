// The drive self-test: whether a drive has one, starting it, its progress,
// the results it logs (log page 10h) and how long the extended test takes.
// Each reply is read from the adapter's data area, cleared before the command.
#pragma once

#include "adapters/Adapter.h"
#include "capability/CapabilityTables.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

// The results of a log entry as SelfTestResult reports them: the entry's own
// result (0 to 15), or one of these.
constexpr uint32_t kSelfTestNoEntry = 8;     // the index lies outside the log
constexpr uint32_t kSelfTestNeverRun = 6;    // the first entry is unused: no test has run
constexpr uint32_t kSelfTestUnusedEntry = 7; // a later entry is unused
constexpr uint32_t kSelfTestLogEntries = 20;

// status::kOk when the drive has a self-test, status::kScsiNotSupported when
// not. The capability flags
// decide when they say either; otherwise the supported log pages list, by the
// self-test results page 10h. A failure of that LOG SENSE is returned.
Status SelfTestAvailable(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target);

// SEND DIAGNOSTIC with the self-test code (its low three bits), no parameter
// list: the command's status (the export's number clears bit 0,
// api/PublicNumber.h).
Status StartSelfTest(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t code);

// REQUEST SENSE, 255 bytes: the progress indication of the sense data in
// percent, rounded down; 0 when the sense carries none or the command failed
// (its status is returned).
Status SelfTestProgress(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t* percent);

// LOG SENSE of page 10h, 404 bytes: the result of the log entry at the index,
// 0 the most recent. A failure of the command is returned. A reply that is not
// the page of twenty entries gives 0 and no result.
Status SelfTestResult(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t index, uint32_t* result);

// MODE SENSE(6) of the control mode page's default values: the extended
// self-test completion time, in seconds, written with status 0 only.
Status ExtendedSelfTestTime(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t* seconds);

} // namespace veldrane
