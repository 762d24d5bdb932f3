#include "adapters/HeldHandleAdapter.h"

namespace veldrane {

Status HeldHandleAdapter::Close() { return handle_.Close(); }

uint8_t* HeldHandleAdapter::GetBuffer(uint32_t allocate)
{
    // The base's size: the data area has room to spare behind the shorter header.
    if (allocate) EnsureRawBuffer(kBufferHeaderSize);
    uint8_t* raw = RawBuffer();
    return raw ? raw + kHeldRequestHeaderSize : nullptr;
}

} // namespace veldrane
