// Exported inventory: devices, logical drives, RAID levels and volume masks.
// The list exports hold the list's lock from the rebuild until their records
// are copied out. A record or array they cannot write to is refused before the
// list is rebuilt.
#include "api/Library.h"
#include "common/Status.h"
#include "inventory/DeviceAddress.h"

#include <cstring>

namespace veldrane {

// Both counts are written only after the update succeeded; on failure neither is touched. The
// adapter count comes from the registry and the device count from the list.
Status Library::CountAllUnits(uint32_t* adapterCount, uint32_t* deviceCount)
{
    ScopedEnter<ReentrantLock> hold(devices_.Lock());
    Status result = devices_.UpdateDeviceList();
    if (result != status::kOk) return result;
    if (adapterCount) *adapterCount = registry_.AdapterCount();
    if (deviceCount) *deviceCount = devices_.Count();
    return status::kOk;
}

Status Library::GetAllDrives(DeviceRecord* records, uint32_t count)
{
    if (count != 0 && records == nullptr) return status::kBadArgument;
    ScopedEnter<ReentrantLock> hold(devices_.Lock());
    Status result = devices_.UpdateDeviceList();
    if (result != status::kOk) return result;
    // Cut only after the update, when the count is current: room for 10 records with 4 devices
    // copies 4, and the rest of the array keeps its content.
    if (count > devices_.Count()) count = devices_.Count();
    for (uint32_t i = 0; i < count; ++i) {
        const DeviceRecord* record = devices_.GetDeviceAt(i);
        // A missing entry ends the call, with the records before it already copied.
        if (record == nullptr) return status::kDirectAccessHandle;
        std::memcpy(&records[i], record, sizeof(DeviceRecord));
    }
    return status::kOk;
}

Status Library::GetDriveDetails(uint32_t adapter, uint32_t channel, uint32_t target, DeviceRecord* record)
{
    if (record == nullptr) return status::kBadArgument;
    ScopedEnter<ReentrantLock> hold(devices_.Lock());
    Status result = devices_.UpdateDeviceList();
    if (result != status::kOk) return result;
    // The three numbers are cut to a byte each before they are packed, so adapter 256 finds the
    // device of adapter 0.
    const DeviceRecord* found = devices_.FindDeviceRecord(ThreeByteAddress(
        PackDeviceAddress(static_cast<uint8_t>(adapter), static_cast<uint8_t>(channel), static_cast<uint8_t>(target))));
    if (found == nullptr) return status::kDirectAccessHandle;
    // Copied while hold is still in scope, because found points to the list's record and another
    // thread could update the list once the lock is free.
    std::memcpy(record, found, sizeof(DeviceRecord));
    return status::kOk;
}

// A null count is allowed; the list is still updated and its status returned.
Status Library::CountLogicalDrives(uint32_t* count)
{
    ScopedEnter<ReentrantLock> hold(logicalDrives_.Lock());
    Status result = logicalDrives_.UpdateLogicalDriveList();
    if (result == status::kOk && count) *count = logicalDrives_.Count();
    return result;
}

Status Library::GetLogDriveInfo(uint32_t index, LogicalDriveInfo* info)
{
    if (info == nullptr) return status::kBadArgument;
    ScopedEnter<ReentrantLock> hold(logicalDrives_.Lock());
    Status result = logicalDrives_.UpdateLogicalDriveList();
    if (result != status::kOk) return result;
    const LogicalDriveInfo* found = logicalDrives_.GetLogicalDriveInfoAt(index);
    // An index without an entry is reported this way, and info stays unwritten.
    if (found == nullptr) return status::kNoLogicalDrive;
    std::memcpy(info, found, sizeof(LogicalDriveInfo));
    return status::kOk;
}

// Asks the configurations directly, so unlike its neighbours it neither updates a list nor takes a
// list's lock.
Status Library::GetRaidLevel(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t* level)
{
    // Preset because *level is written whatever the status: a lookup that fails without setting
    // the figure gives SCSI_RAID_LEVEL_NONE and not a random value.
    uint32_t figure = SCSI_RAID_LEVEL_NONE;
    Status result = configs_.GetDeviceRaidLevel(
        PackDeviceAddress(static_cast<uint8_t>(adapter), static_cast<uint8_t>(channel), static_cast<uint8_t>(target)),
        &figure);
    if (level) *level = figure;
    return result;
}

uint32_t Library::GetDrivesMask(uint32_t adapter, uint32_t channel, uint32_t target)
{
    // MemberAddress takes target, channel, adapter, the reverse of the parameter order. All three
    // are single bytes, so a swap would compile and quietly ask for another drive.
    return volumes_.VolumeMaskOf(
        MemberAddress{static_cast<uint8_t>(target), static_cast<uint8_t>(channel), static_cast<uint8_t>(adapter)});
}

} // namespace veldrane
