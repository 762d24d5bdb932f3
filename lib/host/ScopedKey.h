// A registry key that is closed when it goes out of scope.
#pragma once

#include "host/Host.h"

namespace veldrane {

class ScopedKey {
public:
    explicit ScopedKey(Host& host) : host_(host) {}
    ~ScopedKey() { Close(); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    // Opens subkey below parent (0: HKEY_LOCAL_MACHINE) for reading.
    uint32_t Open(RegistryKey parent, const char* subkey)
    {
        Close();
        RegistryKey key = 0;
        uint32_t error = host_.RegistryOpenKey(parent, subkey, &key);
        if (error == 0) {
            key_ = key;
            open_ = true;
        }
        return error;
    }
    void Close()
    {
        if (open_) host_.RegistryCloseKey(key_);
        open_ = false;
    }
    bool IsOpen() const { return open_; }
    RegistryKey Get() const { return key_; }

    // Reads a value as text into a buffer of `room` bytes: the value must fit
    // room - 1 bytes, and the text is terminated after the bytes returned.
    uint32_t ReadText(const char* name, char* buffer, uint32_t room)
    {
        if (room == 0) return 234;
        uint32_t size = room - 1;
        uint32_t error = host_.RegistryQueryValue(key_, name, buffer, &size);
        if (error != 0) {
            buffer[0] = 0;
            return error;
        }
        buffer[size < room ? size : room - 1] = 0;
        return 0;
    }

private:
    Host& host_;
    RegistryKey key_ = 0;
    bool open_ = false;
};

} // namespace veldrane
