/*
 * Keeps the process's one library and its host, and wraps library methods as plain functions that
 * fit the tool's call table. Each wrapper passes the library's status through PublicNumber, so
 * users of the table see public status numbers. The wrappers dereference the stored pointer
 * unchecked: they may run after StartLibrary and before StopLibrary, not outside that span.
 */
#include "cli/Session.h"

#include <utility>

namespace veldrane::cli {

namespace {

// Members are destroyed in reverse order, so if StopLibrary has not run, the library still goes
// before this reference to the host.
struct Instance {
    std::shared_ptr<Host> chosen;
    std::unique_ptr<Library> library;
};

// The instance is made at the first call, with both pointers empty until StartLibrary fills them.
Instance& TheInstance()
{
    static Instance instance;
    return instance;
}

StatusCode VELDRANE_CALL CountAllUnits(uint32_t* adapterCount, uint32_t* deviceCount)
{
    return PublicNumber(TheLibrary().CountAllUnits(adapterCount, deviceCount));
}

StatusCode VELDRANE_CALL GetAdapterInfo(uint32_t adapter, uint32_t level, AdapterInfo* info)
{
    return PublicNumber(TheLibrary().GetAdapterInfo(adapter, level, info));
}

StatusCode VELDRANE_CALL GetAllDrives(DeviceRecord* records, uint32_t count)
{
    return PublicNumber(TheLibrary().GetAllDrives(records, count));
}

StatusCode VELDRANE_CALL CountLogicalDrives(uint32_t* count)
{
    return PublicNumber(TheLibrary().CountLogicalDrives(count));
}

StatusCode VELDRANE_CALL GetLogDriveInfo(uint32_t index, LogicalDriveInfo* info)
{
    return PublicNumber(TheLibrary().GetLogDriveInfo(index, info));
}

StatusCode VELDRANE_CALL GetAdapterDetails(uint32_t adapter, AdapterInfo* info)
{
    // The table's entry takes no level, so level 1 is fixed here; GetAdapterInfo above lets its
    // caller choose.
    return PublicNumber(TheLibrary().GetAdapterInfo(adapter, 1, info));
}

StatusCode VELDRANE_CALL DriveReadiness(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* level)
{
    return PublicNumber(TheLibrary().DriveReadiness(adapter, channel, target, level));
}

StatusCode VELDRANE_CALL FirmwareDownload(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* image,
                                          uint32_t imageLength, uint32_t vendorCode)
{
    return PublicNumber(TheLibrary().FirmwareDownload(adapter, channel, target, image, imageLength, vendorCode));
}

StatusCode VELDRANE_CALL CloseAdapter(uint32_t adapter) { return PublicNumber(TheLibrary().CloseAdapter(adapter)); }

// Filled by position: the entries must follow the field order of LibraryCalls.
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
    // The library goes first, since it may work over the chosen host.
    instance.library.reset();
    instance.chosen.reset();
}

} // namespace veldrane::cli
