// Everything the library keeps while it is loaded, in one object: set up in
// the order the parts depend on each other and torn down in reverse. The
// exported functions forward to the loaded instance; tests build their own
// instance over their own simulated machine.
#pragma once

#include "adapters/AdapterContext.h"
#include "adapters/ControllerCount.h"
#include "adapters/HostDeviceMap.h"
#include "adapters/idac/VendorArrayLibrary.h"
#include "api/PublicNumber.h"
#include "capability/CapabilityTables.h"
#include "commands/DownloadPlan.h"
#include "common/Allocator.h"
#include "common/Status.h"
#include "host/Host.h"
#include "inventory/ConfigRegistry.h"
#include "inventory/DeviceList.h"
#include "inventory/LogicalDriveList.h"
#include "ports/DriverVersion.h"
#include "ports/PortTable.h"
#include "registry/AdapterLockTable.h"
#include "registry/AdapterRegistry.h"
#include "volumes/VolumeMap.h"

#include <cstdint>
#include <memory>

namespace veldrane {

class Library {
public:
    explicit Library(std::shared_ptr<Host> host);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    Host& HostOf() { return *host_; }
    Allocator& Memory() { return memory_; }
    PortTable& Ports() { return ports_; }
    AdapterLockTable& Locks() { return locks_; }
    HostDeviceMap& DeviceMap() { return deviceMap_; }
    AdapterRegistry& Adapters() { return registry_; }
    DriverVersionReader& DriverVersions() { return driverVersions_; }
    ConfigRegistry& Configs() { return configs_; }
    CapabilityTables& Capabilities() { return capabilities_; }
    VolumeMap& Volumes() { return volumes_; }
    DeviceList& Devices() { return devices_; }
    LogicalDriveList& LogicalDrives() { return logicalDrives_; }
    const AdapterContext& Context() const { return context_; }
    VendorArrayLibrary& VendorLibrary() { return arrayLibrary_; }

    // Exported operations; the arguments are those of the C interface.
    Status GetAdapterHazard(uint32_t adapter, uint32_t* hazard);
    Status CloseAdapter(uint32_t adapter);
    Status MapAdapter(uint32_t adapterClass, uint32_t number, uint32_t* result, uint32_t mode);
    Status IssueDeviceCmd(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb, uint32_t cdbLength,
                          uint8_t* destination, uint32_t destinationLength);
    Status SendDeviceData(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb, uint32_t cdbLength,
                          const uint8_t* source, uint32_t sourceLength);
    Status GetAdapterInfo(uint32_t adapter, uint32_t level, AdapterInfo* info);
    Status GetAllAdapters(AdapterInfo* records, uint32_t count);
    Status CountAllUnits(uint32_t* adapterCount, uint32_t* deviceCount);
    Status GetAllDrives(DeviceRecord* records, uint32_t count);
    Status GetDriveDetails(uint32_t adapter, uint32_t channel, uint32_t target, DeviceRecord* record);
    Status CountLogicalDrives(uint32_t* count);
    Status GetLogDriveInfo(uint32_t index, LogicalDriveInfo* info);
    Status GetRaidLevel(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* level);
    uint32_t GetDrivesMask(uint32_t adapter, uint32_t channel, uint32_t target);
    Status FormatDrive(uint32_t adapter, uint32_t channel, uint32_t target);
    Status FirmwareDownload(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* image,
                            uint32_t imageLength, uint32_t vendorCode, DownloadObserver* observer = nullptr);
    // Not an export: the terms the download of FirmwareDownload plans by, for
    // a plan shown before (or instead of) the download. Sends only the
    // INQUIRY that identifies the drive when vendorCode is 0.
    Status FirmwareDownloadTerms(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t vendorCode,
                                 DownloadTerms* terms);
    ReadinessResult DriveReadiness(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* level);
    Status ExerciseTargets(uint32_t adapter, uint32_t bus, uint32_t target, uint32_t timeFactor);
    Status GetSmartState(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* state);
    Status IsDstAvail(uint32_t adapter, uint32_t channel, uint32_t target);
    SelfTestStart StartDst(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t selfTestCode);
    Status CheckDstSense(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* percent);
    Status GetDstResults(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t entryIndex, uint32_t* result);
    Status GetCompletionTime(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* time);
    Status ReadLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target, uint8_t* destination, uint32_t length);
    Status WriteLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* source, uint32_t count);

private:
    // The frame every device-level export shares: build the registry, find
    // and open the adapter (by the low byte of its number), and hold its lock
    // around the operation.
    template <typename Operation>
    Status InDeviceFrame(uint32_t adapter, Operation operation)
    {
        const uint32_t number = adapter & 0xFF;
        Status result = registry_.BuildAdapters();
        if (result != status::kOk) return result;
        Adapter* found = registry_.FindAdapter(0, number);
        if (found == nullptr) return status::kBadDevice;
        AdapterLock lock(locks_, number);
        return operation(*found);
    }

    // The volume map learns logical drive members from the configurations.
    class ConfigMembers : public LogicalDriveMemberSource {
    public:
        explicit ConfigMembers(ConfigRegistry& configs) : configs_(configs) {}
        Status GetLogicalDriveMembers(const MemberAddress& address, uint32_t* count, MemberAddress* members) override
        {
            return configs_.GetLogicalDriveMembers(address, count, members);
        }

    private:
        ConfigRegistry& configs_;
    };

    // Set up in this order at load, torn down in reverse at unload.
    std::shared_ptr<Host> host_;
    Allocator memory_;
    PortTable ports_;
    AdapterLockTable locks_;
    HostDeviceMap deviceMap_;
    ControllerCount openControllers_;
    VendorArrayLibrary arrayLibrary_;
    AdapterContext context_;
    AdapterRegistry registry_;
    ConfigRegistry configs_;
    ConfigMembers configMembers_;
    CapabilityTables capabilities_;
    VolumeMap volumes_;
    DeviceList devices_;
    LogicalDriveList logicalDrives_;
    DriverVersionReader driverVersions_;
};

} // namespace veldrane
