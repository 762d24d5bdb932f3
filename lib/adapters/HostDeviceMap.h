// The host's device paths (physical drives, scanners, tapes, CD-ROM volumes)
// tied to their SCSI addresses. One table for the whole library: the generic
// adapter chooses the path it opens for a target from it, other families and
// the configuration readers find the address of a host disk in it. Every
// lookup rebuilds the table first when the last build is 40 seconds old.
// Lookups and rebuilds from several threads are serialised by the table's own
// mutex; each lookup copies its answer out under it.
#pragma once

#include "adapters/ScsiAddress.h"
#include "common/Status.h"
#include "veldrane.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace veldrane {

class Host;

constexpr uint32_t kDeviceMapEntries = 24;
constexpr uint32_t kDeviceMapRebuildMs = 40000;
constexpr uint8_t kAnyAddressPart = 0xFF;

// Kinds: the slot of the path pattern.
constexpr uint32_t kMapPhysicalDrive = 0;
constexpr uint32_t kMapScanner = 1;
constexpr uint32_t kMapTape = 2;
constexpr uint32_t kMapCdromVolume = 4;

constexpr uint32_t kMediaUnknown = 0;
constexpr uint32_t kMediaFixed = 1;
constexpr uint32_t kMediaRemovable = 2; // or not ready

// An unused entry holds 0xFF in every byte.
struct DeviceMapEntry {
    HostScsiAddress address{0xFFFFFFFFu, 0xFF, 0xFF, 0xFF, 0xFF};
    int32_t number = -1; // N of the path, or the letter of a CD-ROM volume
    uint32_t kind = 0xFFFFFFFFu;
    uint32_t media = 0xFFFFFFFFu;
};

class HostDeviceMap {
public:
    explicit HostDeviceMap(Host& host) : host_(host) {}
    HostDeviceMap(const HostDeviceMap&) = delete;
    HostDeviceMap& operator=(const HostDeviceMap&) = delete;

    // Rebuilds the table unless the last build is younger than 40 seconds.
    void UpdateDeviceMap();

    // The first entry at (port, path, target); 0xFF matches any value.
    bool FindDevice(uint8_t port, uint8_t path, uint8_t target, uint32_t* index = nullptr);
    // Found, and its media is removable or not ready.
    bool IsRemovableDevice(uint8_t port, uint8_t path, uint8_t target);
    // The entry's device path, else the port's "\\.\SCSIn:", into text
    // (size bytes, always terminated when size is not 0).
    void DevicePathFor(uint8_t port, uint8_t path, uint8_t target, char* text, std::size_t size);
    // The packed address of the first entry on the port.
    bool PortAddress(uint8_t port, MemberAddress* address);
    // With port 0xFF: the entry of that number, probing "\\.\PhysicalDriveN"
    // on demand when none has it. Otherwise the (number + 1)-th entry on the
    // port. address (optional) gets its packed address.
    bool LocateDevice(int32_t number, uint8_t port, MemberAddress* address);

    // A copy of the table as it stands; the number of entries in use.
    uint32_t Snapshot(DeviceMapEntry (&entries)[kDeviceMapEntries]);
    uint32_t LastBuild();

private:
    enum class Probe { Failed, Added, Dropped };

    void UpdateLocked();
    Probe ProbeLocked(const char* path, uint32_t kind, int32_t number, bool wantMedia);
    // Index of the first entry that matches, or kDeviceMapEntries.
    uint32_t FindLocked(uint8_t port, uint8_t path, uint8_t target) const;
    uint32_t FindNumberLocked(int32_t number) const;

    Host& host_;
    std::mutex mutex_;
    DeviceMapEntry entries_[kDeviceMapEntries];
    uint32_t count_ = 0;
    uint32_t lastBuild_ = 0; // tick count of the last complete build; 0: never built
};

} // namespace veldrane
