// A traced command (host/trace/TracedCommand.h) as one line: text for people,
// or a JSON object for programs. Neither has a line end. Times are in
// milliseconds with three decimals; byte strings are hex pairs split by
// blanks.
//
// Text, fields split by two blanks, those a command lacks left out:
//
//     12.345 ms  \\.\SCSI0: 0:1:0  TEST UNIT READY  00 00 00 00 00 00  none 0  CHECK CONDITION
//         UNIT ATTENTION 29/01 POWER ON OCCURRED  moved 0  0.212 ms
//
// (one line): the start, the path and the address (channel:target:lun), the
// operation, the command block (or a SMART command's registers), direction and
// data length, the outcome (the status, "error N" for a host error, "result N"
// for an array library call), the sense, the bytes moved, the time taken.
//
// JSON, snake_case keys, numbers as numbers, absent fields left out:
//
//     {"start_ms":12.345,"path":"\\\\.\\SCSI0:","kind":"pass-through","code":315396,
//      "operation":"TEST UNIT READY","channel":0,"target":1,"lun":0,"cdb":"00 00 00 00 00 00",...}
#pragma once

#include "host/trace/TracedCommand.h"

#include <string>
#include <string_view>

namespace veldrane {

std::string TraceText(const TracedCommand& command);
std::string TraceJson(const TracedCommand& command);

// The text as a JSON string's contents (without the quotes): quote, backslash
// and control characters escaped, valid UTF-8 kept, any other byte as \u00XX.
std::string JsonEscaped(std::string_view text);

} // namespace veldrane
