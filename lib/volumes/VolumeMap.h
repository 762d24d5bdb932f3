// Which host volume letters lie on which device: a table of (letter, address)
// pairs built from the host's volumes, refreshed when 20 seconds old.
#pragma once

#include "adapters/ScsiAddress.h"
#include "common/Status.h"
#include "veldrane.h"

#include <cstdint>
#include <mutex>

namespace veldrane {

class Host;
class Allocator;

constexpr uint32_t kMaxVolumeEntries = 100;
constexpr uint32_t kVolumeRefreshMs = 20000;
constexpr uint32_t kMaxLogicalDriveMembers = 40;

// Where the volume map learns the member disks of a logical drive.
class LogicalDriveMemberSource {
public:
    virtual ~LogicalDriveMemberSource() = default;
    // The members of the logical drive at address (the address alone when it
    // is none); members has room for kMaxLogicalDriveMembers.
    virtual Status GetLogicalDriveMembers(const MemberAddress& address, uint32_t* count, MemberAddress* members) = 0;
};

struct VolumeEntry {
    char letter;
    MemberAddress address;
};

class VolumeMap {
public:
    VolumeMap(Host& host, Allocator& memory, LogicalDriveMemberSource& members)
        : host_(host), memory_(memory), members_(members)
    {
    }
    ~VolumeMap() { lastRefresh_ = 0; }

    // The letters on the device, refreshing the map first when it is stale.
    uint32_t VolumeMaskOf(const MemberAddress& address);
    Status RefreshVolumeMap();

    uint32_t Count() const { return count_; }
    const VolumeEntry& EntryAt(uint32_t index) const { return entries_[index]; }

private:
    bool AddVolumeEntry(char letter, const MemberAddress& address);
    bool AddVolumeDevice(char letter, const MemberAddress& address);
    bool IsPresent(char letter, uint32_t mask, uint32_t* type);
    Status DiskExtents();
    void VolumeAddresses();
    Status DiskRegistry();
    bool AddParsedDiskRecord(const uint8_t* record, uint32_t size);
    bool AddPhysicalDrive(char letter, uint32_t disk);

    Host& host_;
    Allocator& memory_;
    LogicalDriveMemberSource& members_;
    std::recursive_mutex lock_;
    uint32_t count_ = 0;
    VolumeEntry entries_[kMaxVolumeEntries] = {};
    uint32_t lastRefresh_ = 0;
};

// Bit of a volume letter: (upper case of letter - 'A') modulo 32.
uint32_t LetterBit(char letter);

// Writes the letters of mask as "C: D:" into text, inside length bytes and
// always terminated when length is at least 1. Returns status::kOk, or
// status::kBadArgument with nothing written when a length is given without a
// text.
Status DecodeDriveMask(uint32_t mask, char* text, uint32_t length);
// The bit of a label such as "d", "D:" or "D:\x"; 0 when it names no letter.
uint32_t EncodeDriveLabel(const char* label);

} // namespace veldrane
