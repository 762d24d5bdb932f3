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

VELDRANE_API StatusCode VELDRANE_CALL ScsiDriveReadiness(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         uint32_t* level)
{
    return loaded.Get().DriveReadiness(adapter, channel, target, level).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiExerciseTargets(uint32_t adapter, uint32_t bus, uint32_t target,
                                                          uint32_t timeFactor)
{
    return loaded.Get().ExerciseTargets(adapter, bus, target, timeFactor).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiFWDownload(uint32_t adapter, uint32_t channel, uint32_t target,
                                                     const uint8_t* image, uint32_t imageLength, uint32_t vendorCode)
{
    return loaded.Get().FirmwareDownload(adapter, channel, target, image, imageLength, vendorCode).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiFormatDrive(uint32_t adapter, uint32_t channel, uint32_t target)
{
    return loaded.Get().FormatDrive(adapter, channel, target).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetSmartState(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t* state)
{
    return loaded.Get().GetSmartState(adapter, channel, target, state).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiStartDST(uint32_t adapter, uint32_t channel, uint32_t target,
                                                   uint32_t selfTestCode)
{
    return loaded.Get().StartDst(adapter, channel, target, selfTestCode).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetDstResults(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t entryIndex, uint32_t* result)
{
    return loaded.Get().GetDstResults(adapter, channel, target, entryIndex, result).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiCheckDSTsense(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t* percent)
{
    return loaded.Get().CheckDstSense(adapter, channel, target, percent).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiIsDstAvail(uint32_t adapter, uint32_t channel, uint32_t target)
{
    return loaded.Get().IsDstAvail(adapter, channel, target).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetCompletionTime(uint32_t adapter, uint32_t channel, uint32_t target,
                                                            uint32_t* time)
{
    return loaded.Get().GetCompletionTime(adapter, channel, target, time).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiReadLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         uint8_t* destination, uint32_t length)
{
    return loaded.Get().ReadLogPage32h(adapter, channel, target, destination, length).Code();
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiWriteLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target,
                                                          const uint8_t* source, uint32_t count)
{
    return loaded.Get().WriteLogPage32h(adapter, channel, target, source, count).Code();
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
