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
};

} // namespace veldrane
