// A host device handle together with the path it was opened with. Every
// conversation with a host device goes through one.
#pragma once

#include "common/Status.h"
#include "host/Host.h"

#include <cstdint>

namespace veldrane {

class Allocator;

constexpr uint32_t kAccessRead = 1;
constexpr uint32_t kAccessWrite = 2;

constexpr uint32_t kDirectionSend = 1;
constexpr uint32_t kDirectionReceive = 2;

class DeviceHandle {
public:
    explicit DeviceHandle(Host& host) : host_(host) {}
    ~DeviceHandle() { static_cast<void>(Close()); } // nothing to report from here
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    // Opens path with read (bit 0) and/or write (bit 1) access, sharing read
    // and write, for an existing device. 0 or the host error.
    Status Open(const char* path, uint32_t flags);
    // Closes when open; the handle is closed afterwards in every case.
    Status Close();
    bool IsOpen() const { return handle_ != 0; }
    const char* Path() const { return path_; }

    // One control call with one shared buffer: in size bytes go in, out size
    // bytes may come back. status::kDevNotExist when not open. The bytes returned are stored in
    // *returned when it is given.
    Status Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize, uint32_t* returned = nullptr);
    // Control with in size = size when direction bit 0 is set and out size =
    // size when bit 1 is set.
    Status ControlDir(uint32_t code, void* buffer, uint32_t size, uint32_t direction);

    Host& HostOf() const { return host_; }

private:
    Host& host_;
    HostHandle handle_ = 0;
    char path_[80] = {};
};

// Takes a target's INQUIRY data from the port driver's cache: status::kOk with the
// smaller of length and the cached data length copied; status::kBadDevice for a bus beyond
// the cache, 55 when the cache lists no such target, 8 without memory, or the
// host error of the open or the query.
Status ReadCachedInquiry(Host& host, Allocator& memory, uint32_t port, uint32_t bus, uint32_t target,
                         uint8_t* destination, uint32_t length);

} // namespace veldrane
