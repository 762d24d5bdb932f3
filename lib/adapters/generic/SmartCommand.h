// The host's IDE SMART requests as plain functions over bytes: the version
// record (GETVERSIONINPARAMS) and the drive command input record
// (SENDCMDINPARAMS) with its reply (SENDCMDOUTPARAMS).
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"
#include "windows/AtaSmart.h"
#include "windows/Records.h"

#include <cstdint>

namespace veldrane {

constexpr uint32_t kSmartVersionLength = sizeof(win::GetVersionInParams);
constexpr uint32_t kSmartCommandInLength = sizeof(win::SendCmdInParams);
constexpr uint32_t kSmartCommandOutLength = 544;

// The control code of a SMART feature; 0 for a feature the table lacks.
uint32_t SmartControlCode(uint8_t feature);

// Zeroes the first 32 bytes of block and fills the drive command input
// record: buffer size 512, the feature, cylinder 4Fh/C2h, drive/head A0h,
// command B0h, drive number 0.
void BuildSmartCommand(uint8_t* block, uint8_t feature);

// The capability word of a version record; 0 when the reply is too short.
uint32_t SmartCapabilities(const uint8_t* reply, uint32_t returned);

// The state after a successful read-data command: 2 when the drive's output
// registers (cylinder low at byte 7, high at byte 8 of the reply) carry the
// threshold-exceeded answer F4h/2Ch, else 1 (also when the reply is too short).
uint32_t SmartStateOf(const uint8_t* reply, uint32_t returned);

} // namespace veldrane
