// The host's side of IOCTL_SCSI_PASS_THROUGH: the request block checked as the
// port driver checks it, and the reply written back into the caller's buffer
// (the block with the status and counts, the sense area, the data read).
#pragma once

#include <cstdint>

#include "windows/Records.h"

namespace veldrane {

enum class PassThroughDirection { None, In, Out };

struct PassThroughCommand {
    win::ScsiPassThrough block{}; // as the caller sent it
    PassThroughDirection direction = PassThroughDirection::None;
    uint32_t transferLength = 0;      // the data phase: 0 when there is none
    const uint8_t* dataOut = nullptr; // the data to send, transferLength bytes inside the input
};

// Reads the block from the input and checks it against the buffer sizes: the
// block's length, the command block's length, the direction, and that the sense
// and data areas lie inside the buffers they are read from or written to.
// False when the host refuses the request as an invalid parameter.
bool ReadPassThrough(const uint8_t* in, uint32_t inSize, uint32_t outSize, PassThroughCommand* command);

struct PassThroughOutcome {
    uint8_t scsiStatus = 0;
    const uint8_t* sense = nullptr;
    uint32_t senseLength = 0;        // bytes of sense the device gave; cut to the block's room
    const uint8_t* dataIn = nullptr; // the data read, when not already in place in the output
    uint32_t moved = 0;              // bytes moved in the data phase; cut to the transfer length
};

// Writes the reply into out (at least the size ReadPassThrough accepted) and
// returns the bytes returned: the block, and the sense and data areas as far as
// they were filled. The output may be the input's own buffer.
uint32_t WritePassThroughReply(const PassThroughCommand& command, const PassThroughOutcome& outcome, uint8_t* out);

} // namespace veldrane
