// The exported C functions. Each forwards to the library instance that is set
// up when the library is loaded and torn down when it is unloaded.
#include "api/HostSelection.h"
#include "api/Library.h"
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
        std::shared_ptr<veldrane::Host> host = veldrane::ChooseHost(&refusal);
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
    return loaded.Get().GetAdapterHazard(adapter, hazard).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiCloseAdapter(uint32_t adapter)
{
    return loaded.Get().CloseAdapter(adapter).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiMapAdapter(uint32_t adapterClass, uint32_t number, uint32_t* result,
                                                     uint32_t mode)
{
    return loaded.Get().MapAdapter(adapterClass, number, result, mode).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiIssueDeviceCmd(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         const uint8_t* cdb, uint32_t cdbLength, uint8_t* destination,
                                                         uint32_t destinationLength)
{
    return loaded.Get().IssueDeviceCmd(adapter, channel, target, cdb, cdbLength, destination, destinationLength).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiSendDeviceData(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         const uint8_t* cdb, uint32_t cdbLength, const uint8_t* source,
                                                         uint32_t sourceLength)
{
    return loaded.Get().SendDeviceData(adapter, channel, target, cdb, cdbLength, source, sourceLength).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiCountAllUnits(uint32_t* adapterCount, uint32_t* deviceCount)
{
    return loaded.Get().CountAllUnits(adapterCount, deviceCount).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAllDrives(DeviceRecord* records, uint32_t count)
{
    return loaded.Get().GetAllDrives(records, count).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetDriveDetails(uint32_t adapter, uint32_t channel, uint32_t target,
                                                          DeviceRecord* record)
{
    return loaded.Get().GetDriveDetails(adapter, channel, target, record).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAllAdapters(AdapterInfo* records, uint32_t count)
{
    return loaded.Get().GetAllAdapters(records, count).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterDetails(uint32_t adapter, AdapterInfo* info)
{
    return loaded.Get().GetAdapterInfo(adapter, 1, info).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterInfo(uint32_t adapter, uint32_t level, AdapterInfo* info)
{
    return loaded.Get().GetAdapterInfo(adapter, level, info).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiCountLogicalDrives(uint32_t* count)
{
    return loaded.Get().CountLogicalDrives(count).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetLogDriveInfo(uint32_t index, LogicalDriveInfo* info)
{
    return loaded.Get().GetLogDriveInfo(index, info).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetRaidLevel(uint32_t adapter, uint32_t channel, uint32_t target,
                                                       uint32_t* level)
{
    return loaded.Get().GetRaidLevel(adapter, channel, target, level).Code();
}

VELDRANE_API uint32_t VELDRANE_CALL ScsiGetDrivesMask(uint32_t adapter, uint32_t channel, uint32_t target)
{
    return loaded.Get().GetDrivesMask(adapter, channel, target);
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiDecodeDriveMask(uint32_t mask, char* text, uint32_t length)
{
    return veldrane::DecodeDriveMask(mask, text, length).Code();
}

VELDRANE_API uint32_t VELDRANE_CALL ScsiEncodeDriveLabel(const char* label)
{
    return veldrane::EncodeDriveLabel(label);
}

} // extern "C"
