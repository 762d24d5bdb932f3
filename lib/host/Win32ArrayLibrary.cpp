/*
 * Calls the vendor library through function pointers that the constructor looks up once for a
 * loaded module. Each method tests its own pointer and then passes its arguments on unchanged. The
 * object does not hold the module loaded, so it must not be used after the module is freed.
 */
#include "host/Win32ArrayLibrary.h"

namespace veldrane {

namespace {

// Gives null when the module has no such export. The cast is unchecked: Function must match the
// export's real signature and calling convention.
template <typename Function>
Function Export(HMODULE module, ArrayFunction function)
{
    // The loader hands out every export as a generic procedure address.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, ArrayFunctionName(function))));
}

} // namespace

// SmartDeviceInfo is left out because no method here calls it.
Win32ArrayLibrary::Win32ArrayLibrary(HMODULE module)
    : open_(Export<OpenFunction>(module, ArrayFunction::OpenAdapter)),
      close_(Export<CloseFunction>(module, ArrayFunction::CloseAdapter)),
      information_(Export<InformationFunction>(module, ArrayFunction::GeneralInformation)),
      list_(Export<ListFunction>(module, ArrayFunction::ContainerList)),
      info_(Export<InfoFunction>(module, ArrayFunction::ContainerInfo))
{
}

uint32_t Win32ArrayLibrary::OpenAdapter(const char* deviceName, uint32_t reserved1, uint32_t version,
                                        uint32_t reserved2, ArrayHandle* handle, uint32_t reserved3)
{
    // 0 differs from kArrayCallSuccess, so callers see a missing export as a failed call.
    return open_ ? open_(deviceName, reserved1, version, reserved2, handle, reserved3) : 0;
}

void Win32ArrayLibrary::CloseAdapter(ArrayHandle handle)
{
    if (close_) close_(handle);
}

void Win32ArrayLibrary::GeneralInformation(ArrayHandle handle, void* record)
{
    // There is no result to report a missing export with; the record then keeps what the caller
    // put in it.
    if (information_) information_(handle, record);
}

uint32_t Win32ArrayLibrary::ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count,
                                          void* list)
{
    return list_ ? list_(handle, stamp, listSize, count, list) : 0;
}

uint32_t Win32ArrayLibrary::ContainerInfo(ArrayHandle handle, uint32_t reserved, const void* entry, void* information,
                                          uint32_t size)
{
    return info_ ? info_(handle, reserved, entry, information, size) : 0;
}

} // namespace veldrane
