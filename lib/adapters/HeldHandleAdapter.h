// What the families that keep one handle open on their controller share: the
// handle lives from Open to Close (or destruction), and each request is built
// in a 96-byte header in front of the data area of the transfer buffer.
#pragma once

#include "adapters/Adapter.h"
#include "common/Status.h"

#include <cstdint>

namespace veldrane {

constexpr uint32_t kHeldRequestHeaderSize = 96;

class HeldHandleAdapter : public Adapter {
public:
    using Adapter::Adapter;

    // Closes the held handle; a later Open opens it again.
    Status Close() override;
    // The data area, 96 bytes into the transfer buffer (which has the base's
    // size); none without a buffer.
    uint8_t* GetBuffer(uint32_t allocate) override;

protected:
    // What a command is checked for before its request is built, with
    // nothing sent: a data area (allocated for a command in; a command out
    // sends what the caller put there), else 8; a block of 1 to maxCdbLength
    // bytes, else status::kBadArgument; a transfer that fits the data area, else
    // status::kDataTooLong. status::kOk with the transfer length and the 32-bit bus address of the
    // transfer buffer's first byte, through which a driver reaches the data
    // area at kHeldRequestHeaderSize and anything in front of it (the pointer
    // itself on a 32-bit host, the host's mapping elsewhere; 8 when there is
    // none).
    Status CheckCommand(const uint8_t* cdb, uint32_t cdbLength, uint32_t maxCdbLength, bool dataIn, uint32_t* length,
                        uint32_t* bufferAddress);
};

} // namespace veldrane
