#include "volumes/VolumeMap.h"

#include "adapters/DeviceHandle.h"
#include "common/Allocator.h"
#include "common/Bytes.h"
#include "common/Status.h"
#include "host/Host.h"
#include "windows/HostErrors.h"
#include "host/ScopedKey.h"

#include <cstdio>

namespace veldrane {

namespace {

constexpr uint32_t kIoctlVolumeGetDiskExtents = 0x560000;
constexpr uint32_t kMaxExtents = 16;
constexpr uint32_t kExtentsHeader = 8;
constexpr uint32_t kExtentSize = 24;
constexpr uint32_t kExtentsReplySize = kExtentsHeader + kMaxExtents * kExtentSize; // 392
constexpr uint32_t kDiskRecordSize = 4096;
constexpr uint32_t kPartitionSize = 52;
constexpr uint32_t kPartitionLetterOffset = 40;
constexpr uint32_t kNotInFaultTolerantSet = 4;

void VolumePath(char (&path)[8], char letter) { std::snprintf(path, sizeof path, "\\\\.\\%c:", letter); }

void PhysicalDrivePath(char (&path)[32], uint32_t disk)
{
    std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%u", disk);
}

} // namespace

uint32_t VolumeMap::VolumeMaskOf(const MemberAddress& address)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    RefreshVolumeMap();
    uint32_t mask = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        if (SameAddress(entries_[i].address, address)) mask |= LetterBit(entries_[i].letter);
    }
    return mask;
}

uint32_t VolumeMap::RefreshVolumeMap()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (lastRefresh_ != 0 && host_.TickCount() - lastRefresh_ < kVolumeRefreshMs) return status::kOk;
    count_ = 0;
    if (DiskExtents() != status::kOk) {
        VolumeAddresses();
        uint32_t result = DiskRegistry();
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
    if (members_.GetLogicalDriveMembers(address, &count, members) != status::kOk || count == 0) {
        return AddVolumeEntry(letter, address);
    }
    if (count > kMaxLogicalDriveMembers) count = kMaxLogicalDriveMembers;
    for (uint32_t i = 0; i < count; ++i) {
        if (!AddVolumeEntry(letter, members[i])) return false;
    }
    return true;
}

bool VolumeMap::IsPresent(char letter, uint32_t mask, uint32_t* type)
{
    if (!(mask & (1u << (letter - 'A')))) return false;
    char root[4] = {letter, ':', '\\', 0};
    *type = host_.DriveType(root);
    return *type == kDriveRemovable || *type == kDriveFixed || *type == kDriveCdrom;
}

bool VolumeMap::AddPhysicalDrive(char letter, uint32_t disk)
{
    char path[32];
    PhysicalDrivePath(path, disk);
    HostScsiAddress address;
    if (AskScsiAddressOf(host_, path, &address) != 0) return true;
    return AddVolumeDevice(letter, PackedAddress(address));
}

uint32_t VolumeMap::DiskExtents()
{
    uint32_t result = status::kNoVolume;
    const uint32_t mask = host_.LogicalDriveMask();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        uint32_t type = 0;
        if (!IsPresent(letter, mask, &type)) continue;
        char path[8];
        VolumePath(path, letter);
        uint8_t reply[kExtentsReplySize] = {};
        uint32_t returned = 0;
        DeviceHandle volume(host_);
        uint32_t error = volume.Open(path, 0);
        if (error == 0) error = volume.Control(kIoctlVolumeGetDiskExtents, reply, 0, sizeof reply, &returned);
        volume.Close();
        if (error == 0) {
            result = status::kOk;
            uint32_t extents = returned >= 4 ? ReadLe32(reply) : 0;
            for (uint32_t i = 0; i < extents && i < kMaxExtents; ++i) {
                const uint32_t at = kExtentsHeader + i * kExtentSize;
                if (at + 4 > returned) break;
                if (!AddPhysicalDrive(letter, ReadLe32(reply + at))) return result;
            }
            continue;
        }
        if (result != status::kOk) result = error;
        if (type == kDriveFixed) return result;
        HostScsiAddress address;
        if (AskScsiAddressOf(host_, path, &address) == 0 && !AddVolumeEntry(letter, PackedAddress(address))) {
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
        char path[8];
        VolumePath(path, letter);
        HostScsiAddress address;
        if (AskScsiAddressOf(host_, path, &address) != 0) continue;
        if (!AddVolumeDevice(letter, PackedAddress(address))) return;
    }
}

bool VolumeMap::AddParsedDiskRecord(const uint8_t* record, uint32_t size)
{
    if (size < 16) return true;
    uint64_t at = ReadLe32(record + 12);
    if (at + 4 > size) return true;
    const uint32_t disks = ReadLe16(record + at);
    at += 4;
    for (uint32_t disk = 0; disk < disks; ++disk) {
        if (at + 8 > size) return true;
        const uint32_t partitions = ReadLe16(record + at);
        at += 8;
        for (uint32_t p = 0; p < partitions; ++p, at += kPartitionSize) {
            if (at + kPartitionSize > size) return true;
            const uint8_t* partition = record + at;
            const auto letter = static_cast<signed char>(partition[kPartitionLetterOffset]);
            if (letter < 'A' || ReadLe32(partition) == kNotInFaultTolerantSet) continue;
            if (!AddPhysicalDrive(static_cast<char>(letter), disk)) return false;
        }
    }
    return true;
}

uint32_t VolumeMap::DiskRegistry()
{
    void* block = nullptr;
    if (memory_.Allocate(kDiskRecordSize, &block) != 0) return status::kNotEnoughMemory;
    uint32_t result = 0;
    {
        ScopedKey key(host_);
        result = key.Open(0, "SYSTEM\\DISK");
        uint32_t size = kDiskRecordSize;
        if (result == 0) result = host_.RegistryQueryValue(key.Get(), "Information", block, &size);
        if (result == 0) AddParsedDiskRecord(static_cast<const uint8_t*>(block), size < kDiskRecordSize ? size : kDiskRecordSize);
    }
    memory_.Release(block);
    if (result == host_error::kFileNotFound || result == host_error::kPathNotFound) return status::kOk;
    return result;
}

} // namespace veldrane
