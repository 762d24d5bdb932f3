// The exported C functions. Each forwards to the library instance that is set
// up when the library is loaded and torn down when it is unloaded.
#include "api/Library.h"
#include "host/HostSelection.h"
#include "veldrane.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

class LoadedLibrary {
public:
    LoadedLibrary()
    {
        std::string refusal;
        std::unique_ptr<veldrane::Host> host = veldrane::ChooseHost(&refusal);
        if (!refusal.empty()) std::fprintf(stderr, "veldrane: %s\n", refusal.c_str());
        library_ = std::make_unique<veldrane::Library>(std::move(host));
    }
    veldrane::Library& Get() { return *library_; }

private:
    std::unique_ptr<veldrane::Library> library_;
};

LoadedLibrary loaded;

} // namespace

extern "C" {

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterHazard(uint32_t adapter, uint32_t* hazard)
{
    return loaded.Get().GetAdapterHazard(adapter, hazard);
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiCloseAdapter(uint32_t adapter)
{
    return loaded.Get().CloseAdapter(adapter);
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiMapAdapter(uint32_t adapterClass, uint32_t number, uint32_t* result,
                                                     uint32_t mode)
{
    return loaded.Get().MapAdapter(adapterClass, number, result, mode);
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiIssueDeviceCmd(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         const uint8_t* cdb, uint32_t cdbLength,
                                                         uint8_t* destination, uint32_t destinationLength)
{
    return loaded.Get().IssueDeviceCmd(adapter, channel, target, cdb, cdbLength, destination, destinationLength);
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiSendDeviceData(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         const uint8_t* cdb, uint32_t cdbLength,
                                                         const uint8_t* source, uint32_t sourceLength)
{
    return loaded.Get().SendDeviceData(adapter, channel, target, cdb, cdbLength, source, sourceLength);
}

} // extern "C"
