/*
 * Wraps one host device handle, where 0 means closed, and sends control calls through it. Control
 * refuses a closed handle before the host is reached, and ControlDir only translates direction
 * bits into the two sizes it takes. ReadCachedInquiry uses a short-lived handle of its own to
 * fetch a port's cached inquiry data.
 */
#include "adapters/DeviceHandle.h"

#include "adapters/DevicePaths.h"
#include "adapters/InquiryCache.h"
#include "common/Allocator.h"
#include "common/Status.h"
#include "common/Text.h"
#include "windows/ControlCodes.h"

#include <cstdio>
#include <cstring>

namespace veldrane {

namespace {
} // namespace

Status DeviceHandle::Open(const char* path, uint32_t flags)
{
    uint32_t access = 0;
    if (flags & kAccessRead) access |= kGenericRead;
    if (flags & kAccessWrite) access |= kGenericWrite;
    HostHandle handle = 0;
    // The handle goes into a local first, so a failed open changes neither the stored handle nor
    // the path.
    Status error = host_.OpenPath(path, access, kShareRead | kShareWrite, kOpenExisting, &handle, nullptr);
    if (error != status::kOk) return error;
    handle_ = handle;
    // The path is kept in 80 bytes; a longer one is cut without terminator.
    std::memset(path_, 0, sizeof path_);
    std::memcpy(path_, path, BoundedLength(path, sizeof path_));
    return status::kOk;
}

Status DeviceHandle::Close()
{
    if (handle_ == 0) return status::kOk;
    Status error = host_.ClosePath(handle_);
    handle_ = 0;
    return error;
}

Status DeviceHandle::Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize, uint32_t* returned)
{
    if (returned) *returned = 0;
    if (handle_ == 0) return status::kDevNotExist;
    uint32_t done = 0;
    // A direction without bytes is passed as a null pointer with size 0.
    Status error =
        host_.Control(handle_, code, inSize ? buffer : nullptr, inSize, outSize ? buffer : nullptr, outSize, &done);
    // The count is capped at outSize, so callers can use it as a bound on the buffer; after an
    // error it stays 0.
    if (error == status::kOk && returned) *returned = done < outSize ? done : outSize;
    return error;
}

Status DeviceHandle::ControlDir(uint32_t code, void* buffer, uint32_t size, uint32_t direction)
{
    // Direction 3 passes size both ways, 1 only sends, 2 only receives.
    return Control(code, buffer, (direction & kDirectionSend) ? size : 0, (direction & kDirectionReceive) ? size : 0);
}

Status ReadCachedInquiry(Host& host, Allocator& memory, uint32_t port, uint32_t bus, uint32_t target,
                         uint8_t* destination, uint32_t length)
{
    void* block = nullptr;
    if (memory.Allocate(kInquiryCacheSize, &block) != status::kOk) return status::kNotEnoughMemory;
    Status result;
    {
        // The inner scope closes the handle on every outcome before the block is released.
        DeviceHandle handle(host);
        char path[kDevicePathRoom];
        PortPath(path, sizeof path, port & 0xFFu);
        result = handle.Open(path, kAccessRead | kAccessWrite);
        if (result == status::kOk) {
            uint32_t returned = 0;
            result = handle.Control(win::kIoctlScsiGetInquiryData, block, 0, kInquiryCacheSize, &returned);
            if (result == status::kOk) {
                // Only the returned bytes are offered to the search, since the rest of the block
                // holds no reply.
                result = FindCachedInquiry(static_cast<const uint8_t*>(block), returned, static_cast<uint8_t>(bus),
                                           static_cast<uint8_t>(target), destination, length);
            }
        }
    }
    memory.Release(block);
    return result;
}

} // namespace veldrane
