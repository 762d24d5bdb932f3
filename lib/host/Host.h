// The one door between the library and the machine it runs on. Everything the
// library needs of its host goes through this interface; nothing above lib/host
// calls an operating-system function. Results are host statuses
// (Status::Host, the host's own error numbers, common/Status.h), status::kOk
// for success.
#pragma once

#include <cstdint>

#include "common/Status.h"
#include "host/ArrayLibrary.h"
#include "windows/Access.h"

namespace veldrane {

using HostHandle = std::uintptr_t;  // 0 is never a valid handle
using RegistryKey = std::uintptr_t; // 0 stands for HKEY_LOCAL_MACHINE

class Host {
public:
    virtual ~Host() = default;

    // Registry. Keys are opened for reading only.
    virtual Status RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key) = 0;
    // Reads a value of any type into data. On entry *size is the room in data;
    // on success it is the number of bytes stored. A value that does not fit
    // answers status::kMoreData and stores nothing.
    virtual Status RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size) = 0;
    // Name of the index-th subkey into name (room *size including the
    // terminator; on success *size is the length without it).
    // status::kNoMoreItems past the end, status::kMoreData when the name does
    // not fit.
    virtual Status RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size) = 0;
    virtual Status RegistryCloseKey(RegistryKey key) = 0;

    // Device and file handles.
    virtual Status OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                            bool* alreadyExisted) = 0;
    // One synchronous device control call. in may equal out (one shared buffer).
    virtual Status Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                           uint32_t outSize, uint32_t* returned) = 0;
    virtual Status Read(HostHandle handle, void* data, uint32_t size, uint32_t* done) = 0;
    virtual Status Write(HostHandle handle, const void* data, uint32_t size, uint32_t* done) = 0;
    virtual Status FileSize(HostHandle handle, uint64_t* size) = 0;
    virtual Status ClosePath(HostHandle handle) = 0;
    virtual Status RemoveFile(const char* path) = 0;
    // status::kOk when a file matching path exists (a find-first that is
    // closed again).
    virtual Status FindFile(const char* path) = 0;

    // Volumes.
    virtual uint32_t LogicalDriveMask() = 0;
    virtual uint32_t DriveType(const char* root) = 0;

    // Memory.
    virtual uint64_t PhysicalMemoryBytes() = 0;
    // The system's basic information: page size and number of physical pages.
    virtual Status PageInformation(uint32_t* pageSize, uint32_t* physicalPages) = 0;

    // Directories and environment. Like the Windows calls: the result is the
    // length written without terminator, or the room needed when size is too
    // small, or 0 on failure.
    virtual uint32_t SystemDirectory(char* buffer, uint32_t size) = 0;
    virtual uint32_t WindowsDirectory(char* buffer, uint32_t size) = 0;
    // Expands %NAME% references; result as ExpandEnvironmentStringsA: the
    // characters needed including the terminator, 0 on failure.
    virtual uint32_t ExpandEnvironment(const char* text, char* buffer, uint32_t size) = 0;

    // Libraries loaded at run time, from the system directory only (never
    // from the current directory or any other folder of the search path).
    virtual Status OpenLibrary(const char* name, HostHandle* library) = 0;
    virtual Status LibraryFunction(HostHandle library, const char* name, void** function) = 0;
    virtual Status CloseLibrary(HostHandle library) = 0;
    // The calls of the vendor array library loaded as library, valid until
    // the library is closed; none for a handle that is no loaded library.
    // Only functions that LibraryFunction resolved may be called.
    virtual ArrayLibrary* ArrayLibraryCalls(HostHandle library) = 0;

    // Time. TickCount is milliseconds and wraps like the host's; WallSeconds
    // is the wall clock in whole seconds.
    virtual uint32_t TickCount() = 0;
    virtual uint32_t WallSeconds() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;

    // Request blocks of some drivers carry 32-bit addresses of buffers. On a
    // 32-bit host these are the pointers themselves; elsewhere the host keeps a
    // mapping. A pointer must be registered before the driver resolves it.
    virtual uint32_t ToBusAddress(void* pointer) = 0;
    virtual void* FromBusAddress(uint32_t address) = 0;
};

} // namespace veldrane
