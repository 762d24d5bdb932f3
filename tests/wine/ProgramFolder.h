// The folder of the running program, where the build puts the Windows test
// programs, the library and the driver file stand-ins side by side.
#pragma once

#include <windows.h>

#include <string>

namespace wine_test {

inline std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return {};
    std::string folder(path, length);
    std::size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

} // namespace wine_test
