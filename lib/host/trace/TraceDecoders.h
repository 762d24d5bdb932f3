// Reading a device control call for the trace: the request from the call's
// input before it is sent (the output may be the same buffer), then its reply
// from the output after it returned. Every read stays inside the input size,
// and inside the output size and the bytes returned; a field that lies beyond
// them is left absent. The one read outside the call's buffers is the IDAC
// driver's sense area, which the request names by its bus address: it is read
// through the host's own mapping, at most as many bytes as the request offered
// and the reply says were written.
#pragma once

#include "host/Host.h"
#include "host/trace/TracedCommand.h"

#include <cstdint>

namespace veldrane {

// A little-endian field of a reply; width 0 for one the reply does not have.
struct ReplyField {
    uint32_t offset = 0;
    uint32_t width = 0;
};

// Where the request's reply keeps what the trace reports.
struct ReplyPlan {
    ReplyField status;
    ReplyField completion;
    ReplyField moved;
    ReplyField senseLength;
    uint32_t senseOffset = 0; // the sense area in the reply
    uint32_t senseRoom = 0;   // the sense bytes the request offers room for
    bool senseAtBusAddress = false;
    uint32_t senseBusAddress = 0; // IDAC: the sense area lies there instead
};

// Fills the command's kind and what the request asks; returns where its
// reply is read.
ReplyPlan DecodeRequest(uint32_t code, const void* in, uint32_t inSize, TracedCommand* command);

// Fills status, completion, sense and bytes moved from a reply of `returned`
// bytes (bounded by outSize).
void DecodeReply(const ReplyPlan& plan, const void* out, uint32_t outSize, uint32_t returned, Host& host,
                 TracedCommand* command);

} // namespace veldrane
