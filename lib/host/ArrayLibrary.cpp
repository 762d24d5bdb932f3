/*
 * Turns an ArrayFunction into its export name by using the enum value as an index, so kNames must
 * keep the order of the enum.
 */
#include "host/ArrayLibrary.h"

namespace veldrane {

const char* ArrayFunctionName(ArrayFunction function)
{
    static constexpr const char* kNames[kArrayFunctionCount] = {
        "FsaOpenAdapterA",       "FsaCloseAdapter",     "FsaGetGeneralInformation",
        "FsaGetSmartDeviceInfo", "FsaGetContainerList", "FsaGetContainerInfo",
    };
    const auto index = static_cast<uint32_t>(function);
    return index < kArrayFunctionCount ? kNames[index] : "";
}

} // namespace veldrane
