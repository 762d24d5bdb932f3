/*
 * Places the caller's data directly behind a fixed request header in one transfer buffer, and
 * checks a command and the buffer's bus address before a derived adapter builds its request there.
 */
#include "adapters/HeldHandleAdapter.h"

#include "host/Host.h"

namespace veldrane {

Status HeldHandleAdapter::Close() { return handle_.Close(); }

uint8_t* HeldHandleAdapter::GetBuffer(uint32_t allocate)
{
    // The base's size: the data area has room to spare behind the shorter header.
    if (allocate) EnsureRawBuffer(kBufferHeaderSize);
    uint8_t* raw = RawBuffer();
    return raw ? raw + kHeldRequestHeaderSize : nullptr;
}

Status HeldHandleAdapter::CheckCommand(const uint8_t* cdb, uint32_t cdbLength, uint32_t maxCdbLength, bool dataIn,
                                       uint32_t* length, uint32_t* bufferAddress)
{
    const Status checked = CheckCallerCommand(cdb, cdbLength, maxCdbLength, dataIn, status::kOk, length);
    if (checked != status::kOk) return checked;
    *bufferAddress = context_.host.ToBusAddress(RawBuffer());
    // Zero means the buffer has no usable bus address; *length is already set by then, so use it
    // only after kOk.
    return *bufferAddress == 0 ? status::kNotEnoughMemory : status::kOk;
}

} // namespace veldrane
