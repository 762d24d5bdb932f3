// The vendor array library's calls on Windows: each goes through the export
// the loader resolved for the loaded module, with the C calling convention.
// A function the module does not export answers 0 (failure) and does nothing.
#pragma once

#include "host/ArrayLibrary.h"

#include <windows.h>

namespace veldrane {

class Win32ArrayLibrary : public ArrayLibrary {
public:
    explicit Win32ArrayLibrary(HMODULE module);

    uint32_t OpenAdapter(const char* deviceName, uint32_t reserved1, uint32_t version, uint32_t reserved2,
                         ArrayHandle* handle, uint32_t reserved3) override;
    void CloseAdapter(ArrayHandle handle) override;
    void GeneralInformation(ArrayHandle handle, void* record) override;
    uint32_t ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count,
                           void* list) override;
    uint32_t ContainerInfo(ArrayHandle handle, uint32_t reserved, const void* entry, void* information,
                           uint32_t size) override;

private:
    using OpenFunction = uint32_t(__cdecl*)(const char*, uint32_t, uint32_t, uint32_t, ArrayHandle*, uint32_t);
    using CloseFunction = void(__cdecl*)(ArrayHandle);
    using InformationFunction = void(__cdecl*)(ArrayHandle, void*);
    using ListFunction = uint32_t(__cdecl*)(ArrayHandle, uint32_t*, uint32_t, uint32_t*, void*);
    using InfoFunction = uint32_t(__cdecl*)(ArrayHandle, uint32_t, const void*, void*, uint32_t);

    OpenFunction open_;
    CloseFunction close_;
    InformationFunction information_;
    ListFunction list_;
    InfoFunction info_;
};

} // namespace veldrane
