// A registry key that is closed when it goes out of scope.
#pragma once

#include "common/Status.h"
#include "host/Host.h"

namespace veldrane {

class ScopedKey {
public:
    explicit ScopedKey(Host& host) : host_(host) {}
    ~ScopedKey() { Close(); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    // Opens subkey below parent (0: HKEY_LOCAL_MACHINE) for reading.
    Status Open(RegistryKey parent, const char* subkey)
    {
        Close();
        RegistryKey key = 0;
        Status error = host_.RegistryOpenKey(parent, subkey, &key);
        if (error == status::kOk) {
            key_ = key;
            open_ = true;
        }
        return error;
    }
    void Close()
    {
        if (open_) static_cast<void>(host_.RegistryCloseKey(key_)); // a read key has nothing to lose
        open_ = false;
    }
    bool IsOpen() const { return open_; }
    RegistryKey Get() const { return key_; }

    // Reads a value as text into a buffer of `room` bytes: the value must fit
    // room - 1 bytes, and the text is terminated after the bytes returned.
    Status ReadText(const char* name, char* buffer, uint32_t room)
    {
        if (room == 0) return status::kMoreData;
        uint32_t size = room - 1;
        Status error = host_.RegistryQueryValue(key_, name, buffer, &size);
        if (error != status::kOk) {
            buffer[0] = 0;
            return error;
        }
        buffer[size < room ? size : room - 1] = 0;
        return status::kOk;
    }

private:
    Host& host_;
    RegistryKey key_ = 0;
    bool open_ = false;
};

} // namespace veldrane
