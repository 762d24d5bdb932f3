// The calls of the vendor array library ("AfaApi.dll") that the IDAC family
// makes, as the host hands them out for a loaded library. The library's
// functions take the C calling convention; the argument lists are theirs. On
// Windows each call goes through the export the loader resolved; the simulated
// machine answers them with its simulated IDAC controllers. A caller resolves
// every name through Host::LibraryFunction first and calls only the functions
// that resolved.
#pragma once

#include <cstdint>

namespace veldrane {

// The library's controller handle.
using ArrayHandle = std::uintptr_t;

// The six functions of the library, in the order they are resolved.
enum class ArrayFunction : uint32_t {
    OpenAdapter,        // "FsaOpenAdapterA"
    CloseAdapter,       // "FsaCloseAdapter"
    GeneralInformation, // "FsaGetGeneralInformation"
    SmartDeviceInfo,    // "FsaGetSmartDeviceInfo" (resolved, never called)
    ContainerList,      // "FsaGetContainerList"
    ContainerInfo,      // "FsaGetContainerInfo"
};
constexpr uint32_t kArrayFunctionCount = 6;

// The exported name of a function.
const char* ArrayFunctionName(ArrayFunction function);

// What the callers rely on: 1 is success, every other result a failure.
constexpr uint32_t kArrayCallSuccess = 1;

class ArrayLibrary {
public:
    virtual ~ArrayLibrary() = default;

    // FsaOpenAdapterA (device name, 0, 4605, 0, &handle, 0).
    virtual uint32_t OpenAdapter(const char* deviceName, uint32_t reserved1, uint32_t version, uint32_t reserved2,
                                 ArrayHandle* handle, uint32_t reserved3) = 0;
    // FsaCloseAdapter (handle).
    virtual void CloseAdapter(ArrayHandle handle) = 0;
    // FsaGetGeneralInformation (handle, record): fills the record.
    virtual void GeneralInformation(ArrayHandle handle, void* record) = 0;
    // FsaGetContainerList (handle, &stamp, list size, &count, list).
    virtual uint32_t ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count,
                                   void* list) = 0;
    // FsaGetContainerInfo (handle, 0, container entry, information, its size).
    virtual uint32_t ContainerInfo(ArrayHandle handle, uint32_t reserved, const void* entry, void* information,
                                   uint32_t size) = 0;
};

} // namespace veldrane
