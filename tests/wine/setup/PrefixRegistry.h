// Registry helpers of the setup, below HKEY_LOCAL_MACHINE. Results are the
// registry calls' own error numbers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace wine_setup {

class Key {
public:
    Key() = default;
    ~Key()
    {
        if (handle_) RegCloseKey(handle_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* Out() { return &handle_; }
    HKEY Get() const { return handle_; }

private:
    HKEY handle_ = nullptr;
};

// Creates path and the missing keys above it. Below HARDWARE the host only
// takes volatile keys, which last as long as the wineserver that holds them.
LONG CreateKey(const std::string& path, bool isVolatile, Key* key);
LONG SetValue(const Key& key, const char* name, DWORD type, const void* data, std::size_t size);
LONG SetText(const Key& key, const char* name, DWORD type, const std::string& text);
// Removes path with everything below it; a key that is not there counts as removed.
LONG RemoveTree(const std::string& path);
// Names of the subkeys of path (none when it cannot be opened).
std::vector<std::string> SubkeyNames(const std::string& path);

} // namespace wine_setup
