/*
 * Keeps a table that pairs drive letters with the SCSI addresses of the disks behind them, and
 * answers with a mask of the letters found at an address. RefreshVolumeMap fills it by asking
 * volumes for their disk extents; if that fails, it asks them for their addresses and then reads
 * the disk record in the registry. AddVolumeDevice puts the members of a logical drive in place of
 * its address. lock_ guards the table, and the filling helpers count on RefreshVolumeMap holding
 * it.
 */
#include "volumes/VolumeMap.h"

#include "adapters/DeviceHandle.h"
#include "adapters/DevicePaths.h"
#include "common/Allocator.h"
#include "common/Bytes.h"
#include "common/Status.h"
#include "host/Host.h"
#include "host/ScopedKey.h"
#include "windows/ControlCodes.h"
#include "windows/Records.h"

#include <cstddef>

namespace veldrane {

namespace {

constexpr uint32_t kMaxExtents = 16;
constexpr uint32_t kExtentsHeader = sizeof(win::VolumeDiskExtentsHeader);
constexpr uint32_t kExtentSize = sizeof(win::DiskExtent);
constexpr uint32_t kExtentsReplySize = kExtentsHeader + kMaxExtents * kExtentSize; // 392
constexpr uint32_t kDiskRecordSize = 4096;
constexpr uint32_t kPartitionSize = sizeof(win::DiskPartition);

} // namespace

uint32_t VolumeMap::VolumeMaskOf(const MemberAddress& address)
{
    // RefreshVolumeMap takes the same lock again, so it has to be recursive. Holding it here as
    // well keeps the table from changing between the refresh and the scan.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    static_cast<void>(RefreshVolumeMap()); // a failed refresh leaves the map empty
    uint32_t mask = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        if (SameAddress(entries_[i].address, address)) mask |= LetterBit(entries_[i].letter);
    }
    return mask;
}

Status VolumeMap::RefreshVolumeMap()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Within kVolumeRefreshMs of the last success the table is reused. A failed refresh does not
    // move lastRefresh_, so it does not start a new waiting time.
    if (lastRefresh_ != 0 && host_.TickCount() - lastRefresh_ < kVolumeRefreshMs) return status::kOk;
    count_ = 0;
    if (DiskExtents() != status::kOk) {
        // Entries that DiskExtents added before it failed stay in the table; AddVolumeEntry skips
        // repeats of them.
        VolumeAddresses();
        Status result = DiskRegistry();
        if (result != status::kOk) return result;
    }
    lastRefresh_ = host_.TickCount();
    // A tick count of 0 would read as "never refreshed".
    if (lastRefresh_ == 0) lastRefresh_ = 1;
    return status::kOk;
}

bool VolumeMap::AddVolumeEntry(char letter, const MemberAddress& address)
{
    for (uint32_t i = 0; i < count_; ++i) {
        // Only the exact pair is a repeat: a letter may have several addresses, and an address
        // several letters. The search comes before the check for room, so a known pair succeeds
        // even in a full table.
        if (entries_[i].letter == letter && SameAddress(entries_[i].address, address)) return true;
    }
    if (count_ == kMaxVolumeEntries) return false;
    entries_[count_++] = VolumeEntry{letter, address};
    return true;
}

bool VolumeMap::AddVolumeDevice(char letter, const MemberAddress& address)
{
    MemberAddress members[kMaxLogicalDriveMembers];
    uint32_t count = 0;
    // An address for which no members are found is stored as it is.
    if (members_.GetLogicalDriveMembers(address, &count, members) != status::kOk || count == 0) {
        return AddVolumeEntry(letter, address);
    }
    // Keeps the loop inside members should the reported count be larger than the array.
    if (count > kMaxLogicalDriveMembers) count = kMaxLogicalDriveMembers;
    for (uint32_t i = 0; i < count; ++i) {
        if (!AddVolumeEntry(letter, members[i])) return false;
    }
    return true;
}

bool VolumeMap::IsPresent(char letter, uint32_t mask, uint32_t* type)
{
    // Bit 0 stands for A, so letter must be an upper-case letter. When the bit is clear, type is
    // left untouched.
    if (!(mask & (1u << (letter - 'A')))) return false;
    char root[4] = {letter, ':', '\\', 0};
    *type = host_.DriveType(root);
    return *type == kDriveRemovable || *type == kDriveFixed || *type == kDriveCdrom;
}

bool VolumeMap::AddPhysicalDrive(char letter, uint32_t disk)
{
    char path[kDevicePathRoom];
    PhysicalDrivePath(path, sizeof path, disk);
    HostScsiAddress address;
    // A disk without a SCSI address is passed over and counts as success; false is kept for a full
    // table, which ends the callers' loops.
    if (AskScsiAddressOf(host_, path, &address) != status::kOk) return true;
    return AddVolumeDevice(letter, PackedAddress(address));
}

Status VolumeMap::DiskExtents()
{
    Status result = status::kNoVolume;
    const uint32_t mask = host_.LogicalDriveMask();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        uint32_t type = 0;
        if (!IsPresent(letter, mask, &type)) continue;
        char path[kDevicePathRoom];
        VolumePath(path, sizeof path, letter);
        uint8_t reply[kExtentsReplySize] = {};
        uint32_t returned = 0;
        DeviceHandle volume(host_);
        Status error = volume.Open(path, 0);
        if (error == status::kOk)
            error = volume.Control(win::kIoctlVolumeGetDiskExtents, reply, 0, sizeof reply, &returned);
        static_cast<void>(volume.Close()); // the query's answer stands
        if (error == status::kOk) {
            result = status::kOk;
            win::VolumeDiskExtentsHeader header;
            const uint32_t extents = LoadRecord(reply, returned, &header) ? header.numberOfDiskExtents : 0;
            for (uint32_t i = 0; i < extents && i < kMaxExtents; ++i) {
                const uint32_t at = kExtentsHeader + i * kExtentSize;
                // With 56 bytes returned, extents 0 and 1 start at 8 and 32 and are read, while
                // extent 2 would start at 56 and ends the loop. Just the disk number is needed, so
                // an extent cut behind it still counts.
                if (at + sizeof(win::DiskExtent::diskNumber) > returned) break;
                win::DiskExtent extent;
                LoadRecord(reply + at, returned - at, &extent);
                if (!AddPhysicalDrive(letter, extent.diskNumber)) return result;
            }
            continue;
        }
        // One volume that answered makes the whole pass a success; a later error does not replace
        // it.
        if (result != status::kOk) result = error;
        // A fixed drive that does not answer ends the pass; unless an earlier volume answered,
        // RefreshVolumeMap then turns to the other sources. Removable and CD-ROM drives are asked
        // for their own address instead.
        if (type == kDriveFixed) return result;
        HostScsiAddress address;
        if (AskScsiAddressOf(host_, path, &address) == status::kOk && !AddVolumeEntry(letter, PackedAddress(address))) {
            return result;
        }
    }
    return result;
}

void VolumeMap::VolumeAddresses()
{
    const uint32_t mask = host_.LogicalDriveMask();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        uint32_t type = 0;
        if (!IsPresent(letter, mask, &type)) continue;
        char path[kDevicePathRoom];
        VolumePath(path, sizeof path, letter);
        HostScsiAddress address;
        if (AskScsiAddressOf(host_, path, &address) != status::kOk) continue;
        if (!AddVolumeDevice(letter, PackedAddress(address))) return;
    }
}

// Follows the offset in the header to the list of disks, where the partitions of a disk come right
// behind its description. A record that ends early keeps what was read and returns true; false
// means the table is full.
bool VolumeMap::AddParsedDiskRecord(const uint8_t* record, uint32_t size)
{
    win::DiskConfigHeader header;
    LoadRecord(record, size, &header);
    if (size < offsetof(win::DiskConfigHeader, diskInformationOffset) + sizeof header.diskInformationOffset)
        return true;
    // Held in 64 bits so that an offset near FFFFFFFFh plus a header size cannot wrap round and
    // pass the size check.
    uint64_t at = header.diskInformationOffset;
    if (at + sizeof(win::DiskRegistryHeader) > size) return true;
    const uint32_t disks = LoadRecord<win::DiskRegistryHeader>(record + at).numberOfDisks;
    at += sizeof(win::DiskRegistryHeader);
    for (uint32_t disk = 0; disk < disks; ++disk) {
        if (at + sizeof(win::DiskDescriptionHeader) > size) return true;
        const uint32_t partitions = LoadRecord<win::DiskDescriptionHeader>(record + at).numberOfPartitions;
        at += sizeof(win::DiskDescriptionHeader);
        // The step is in the loop header so that the continue below also moves past the partition
        // it skips.
        for (uint32_t p = 0; p < partitions; ++p, at += kPartitionSize) {
            if (at + kPartitionSize > size) return true;
            const auto partition = LoadRecord<win::DiskPartition>(record + at);
            // As a signed value, a byte of 80h or more is negative and falls below 'A', as does 0,
            // so one comparison drops both.
            const auto letter = static_cast<signed char>(partition.driveLetter);
            if (letter < 'A' || partition.ftType == win::kNotAnFtMember) continue;
            if (!AddPhysicalDrive(static_cast<char>(letter), disk)) return false;
        }
    }
    return true;
}

Status VolumeMap::DiskRegistry()
{
    void* block = nullptr;
    if (memory_.Allocate(kDiskRecordSize, &block) != status::kOk) return status::kNotEnoughMemory;
    Status result;
    {
        ScopedKey key(host_);
        result = key.Open(0, "SYSTEM\\DISK");
        uint32_t size = kDiskRecordSize;
        if (result == status::kOk) result = host_.RegistryQueryValue(key.Get(), "Information", block, &size);
        if (result == status::kOk)
            AddParsedDiskRecord(static_cast<const uint8_t*>(block), size < kDiskRecordSize ? size : kDiskRecordSize);
    }
    memory_.Release(block);
    // A missing key or value means there is nothing to add, so the refresh still counts as done.
    if (result == status::kFileNotFound || result == status::kPathNotFound) return status::kOk;
    return result;
}

} // namespace veldrane
