#include "cli/Session.h"

#include <utility>

namespace veldrane::cli {

namespace {

struct Instance {
    std::shared_ptr<Host> chosen;
    std::unique_ptr<Library> library;
};

Instance& TheInstance()
{
    static Instance instance;
    return instance;
}

StatusCode VELDRANE_CALL CountAllUnits(uint32_t* adapterCount, uint32_t* deviceCount)
{
    return TheLibrary().CountAllUnits(adapterCount, deviceCount).Code();
}

StatusCode VELDRANE_CALL GetAdapterInfo(uint32_t adapter, uint32_t level, AdapterInfo* info)
{
    return TheLibrary().GetAdapterInfo(adapter, level, info).Code();
}

StatusCode VELDRANE_CALL GetAllDrives(DeviceRecord* records, uint32_t count)
{
    return TheLibrary().GetAllDrives(records, count).Code();
}

StatusCode VELDRANE_CALL CountLogicalDrives(uint32_t* count) { return TheLibrary().CountLogicalDrives(count).Code(); }

StatusCode VELDRANE_CALL GetLogDriveInfo(uint32_t index, LogicalDriveInfo* info)
{
    return TheLibrary().GetLogDriveInfo(index, info).Code();
}

StatusCode VELDRANE_CALL GetAdapterDetails(uint32_t adapter, AdapterInfo* info)
{
    return TheLibrary().GetAdapterInfo(adapter, 1, info).Code();
}

StatusCode VELDRANE_CALL DriveReadiness(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* level)
{
    return TheLibrary().DriveReadiness(adapter, channel, target, level).Code();
}

StatusCode VELDRANE_CALL FirmwareDownload(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* image,
                                          uint32_t imageLength, uint32_t vendorCode)
{
    return TheLibrary().FirmwareDownload(adapter, channel, target, image, imageLength, vendorCode).Code();
}

StatusCode VELDRANE_CALL CloseAdapter(uint32_t adapter) { return TheLibrary().CloseAdapter(adapter).Code(); }

const ombrelix::LibraryCalls kCalls{
    CountAllUnits,     GetAdapterInfo, GetAllDrives,     CountLogicalDrives, GetLogDriveInfo,
    GetAdapterDetails, DriveReadiness, FirmwareDownload, CloseAdapter,
};

} // namespace

void StartLibrary(std::shared_ptr<Host> chosen, std::shared_ptr<Host> used)
{
    Instance& instance = TheInstance();
    instance.chosen = std::move(chosen);
    instance.library = std::make_unique<Library>(std::move(used));
}

Library& TheLibrary() { return *TheInstance().library; }

Host& ChosenHost() { return *TheInstance().chosen; }

const ombrelix::LibraryCalls& LibraryCallsTable() { return kCalls; }

void StopLibrary()
{
    Instance& instance = TheInstance();
    instance.library.reset();
    instance.chosen.reset();
}

} // namespace veldrane::cli
