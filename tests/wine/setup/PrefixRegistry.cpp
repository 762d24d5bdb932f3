/*
 * Wraps the registry calls for keys under HKEY_LOCAL_MACHINE and passes their error codes back,
 * except in SubkeyNames, which returns just the names it could read. Key objects receive the
 * opened handles through Out().
 */
#include "PrefixRegistry.h"

namespace wine_setup {

LONG CreateKey(const std::string& path, bool isVolatile, Key* key)
{
    const DWORD options = isVolatile ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, key->Out(),
                           nullptr);
}

LONG SetValue(const Key& key, const char* name, DWORD type, const void* data, std::size_t size)
{
    return RegSetValueExA(key.Get(), name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
}

LONG SetText(const Key& key, const char* name, DWORD type, const std::string& text)
{
    // The size includes the terminator, as string values require: "abc" is stored as 4 bytes.
    return SetValue(key, name, type, text.c_str(), text.size() + 1);
}

LONG RemoveTree(const std::string& path)
{
    LONG error = RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
    // A tree that is already absent counts as removed, so clearing a fresh prefix succeeds.
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

std::vector<std::string> SubkeyNames(const std::string& path)
{
    std::vector<std::string> names;
    Key key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key.Get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    return names;
}

} // namespace wine_setup
