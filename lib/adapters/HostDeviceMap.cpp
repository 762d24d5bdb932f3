/*
 * Builds a table of host devices by opening candidate paths and asking each for its SCSI address,
 * then answers lookups by address or number from it. Lookups refresh a stale table through
 * UpdateLocked and search it under the same lock, while Snapshot and LastBuild read what is there.
 * A rebuild fills entries from index 0 in probing order, numbered kinds first and CD-ROM volumes
 * last, and that order decides which device a loose match returns.
 */
#include "adapters/HostDeviceMap.h"

#include "adapters/DeviceHandle.h"
#include "adapters/DevicePaths.h"
#include "common/Bytes.h"
#include "common/Status.h"
#include "host/Host.h"
#include "windows/ControlCodes.h"
#include "windows/Records.h"

#include <cstddef>

namespace veldrane {

namespace {

constexpr int32_t kNumberedDevices = 24;
constexpr int32_t kDriveLetters = 32;

using PathFormat = void (*)(char*, std::size_t, uint32_t);

void CdromVolumePath(char* text, std::size_t size, uint32_t letter)
{
    VolumePath(text, size, static_cast<char>(letter));
}

// Path formats by kind; the empty slot ends the numbered kinds.
constexpr PathFormat kPathFormats[] = {PhysicalDrivePath, ScannerPath, TapePath, nullptr, CdromVolumePath};

// Numbers are never negative here: the numbered kinds count from 0 and a
// CD-ROM volume's number is its letter.
void FormatPath(char* text, std::size_t size, uint32_t kind, int32_t number)
{
    // kind indexes the table unchecked, so it must be one of the kMap constants; slot 3 holds no
    // function to call.
    kPathFormats[kind](text, size, static_cast<uint32_t>(number));
}

// The media figure of a device: fixed, removable or not ready, or unknown.
uint32_t MediaOf(DeviceHandle& handle)
{
    uint8_t reply[sizeof(win::DiskGeometry)] = {};
    uint32_t returned = 0;
    Status error = handle.Control(win::kIoctlDiskGetDriveGeometry, reply, 0, sizeof reply, &returned);
    // A drive without a medium typically answers not ready, which is taken as a sign of removable
    // media rather than as a failure.
    if (error == status::kNotReady) return kMediaRemovable;
    // The reply only has to reach through mediaType, so one that is cut off behind that field
    // still counts.
    if (error != status::kOk || returned < offsetof(win::DiskGeometry, mediaType) + sizeof(uint32_t))
        return kMediaUnknown;
    win::DiskGeometry geometry;
    LoadRecord(reply, returned, &geometry);
    return geometry.mediaType == win::kMediaFixed ? kMediaFixed : kMediaRemovable;
}

} // namespace

void HostDeviceMap::UpdateDeviceMap()
{
    // std::mutex is not recursive: code that already holds it must call UpdateLocked, as the
    // lookups do, and not this method.
    std::lock_guard<std::mutex> guard(mutex_);
    UpdateLocked();
}

void HostDeviceMap::UpdateLocked()
{
    // With a build finished at tick 100000, a call at 139999 sees a difference of 39999 and keeps
    // the table; at 140000 it rebuilds.
    if (lastBuild_ != 0 && host_.TickCount() - lastBuild_ < kDeviceMapRebuildMs) return;
    count_ = 0;
    lastBuild_ = 0;
    // Resetting each entry puts number back to -1, the mark by which FindLocked skips unused
    // slots; without it, devices from the previous build would still be found.
    for (DeviceMapEntry& entry : entries_) entry = DeviceMapEntry{};

    for (uint32_t kind = 0; kPathFormats[kind] != nullptr; ++kind) {
        for (int32_t n = 0; n < kNumberedDevices; ++n) {
            char path[kDevicePathRoom];
            FormatPath(path, sizeof path, kind, n);
            // The first number that fails ends its kind: with drives 0, 1 and 3, the probe of 2
            // stops the loop and 3 is not entered. Dropped does not stop it. Scanners are not
            // asked for disk geometry.
            if (ProbeLocked(path, kind, n, kind != kMapScanner) == Probe::Failed) break;
        }
    }
    const uint32_t letters = host_.LogicalDriveMask();
    for (int32_t bit = 0; bit < kDriveLetters; ++bit) {
        // Bit 0 is drive A, so a mask of 0x0C leaves C and D to be looked at.
        if ((letters & (1u << bit)) == 0) continue;
        const char letter = static_cast<char>('A' + bit);
        const char root[4] = {letter, ':', '\\', 0};
        if (host_.DriveType(root) != kDriveCdrom) continue;
        char path[kDevicePathRoom];
        FormatPath(path, sizeof path, kMapCdromVolume, letter);
        // The result is ignored because letters are independent: a volume that gives no address is
        // left out and the next letter is still tried.
        ProbeLocked(path, kMapCdromVolume, letter, false);
    }
    // The time is taken after the probing, so a slow build does not use up part of its own 40
    // seconds.
    lastBuild_ = host_.TickCount();
    if (lastBuild_ == 0) lastBuild_ = 1; // 0 reads as "never built"
}

HostDeviceMap::Probe HostDeviceMap::ProbeLocked(const char* path, uint32_t kind, int32_t number, bool wantMedia)
{
    DeviceMapEntry entry;
    entry.number = number;
    entry.kind = kind;
    // CD-ROM volumes count as removable without a query; other kinds stay unknown unless wantMedia
    // asks the device.
    entry.media = kind == kMapCdromVolume ? kMediaRemovable : kMediaUnknown;
    {
        DeviceHandle handle(host_);
        // Access 0 asks for neither reading nor writing, which is enough for the queries below.
        if (handle.Open(path, 0) != status::kOk) return Probe::Failed;
        if (AskScsiAddress(handle, &entry.address) != status::kOk) return Probe::Failed;
        if (wantMedia) entry.media = MediaOf(handle);
    }
    // The check for a full table comes after the probe, so Failed always means the device did not
    // answer and Dropped that it did but found no room.
    if (count_ == kDeviceMapEntries) return Probe::Dropped;
    entries_[count_++] = entry;
    return Probe::Added;
}

uint32_t HostDeviceMap::FindLocked(uint8_t port, uint8_t path, uint8_t target) const
{
    // Walks all slots, not just count_, and relies on number being -1 in the unused ones;
    // otherwise a search with every part 0xFF would match an empty slot.
    for (uint32_t i = 0; i < kDeviceMapEntries; ++i) {
        const DeviceMapEntry& entry = entries_[i];
        if (entry.number == -1) continue;
        if (port != kAnyAddressPart && entry.address.port != port) continue;
        if (path != kAnyAddressPart && entry.address.path != path) continue;
        if (target != kAnyAddressPart && entry.address.target != target) continue;
        return i;
    }
    return kDeviceMapEntries;
}

uint32_t HostDeviceMap::FindNumberLocked(int32_t number) const
{
    // The kind is not compared, so the first entry with this number wins; after a rebuild, a
    // physical drive comes before a scanner or tape with the same number.
    for (uint32_t i = 0; i < count_; ++i) {
        if (entries_[i].number != -1 && entries_[i].number == number) return i;
    }
    return kDeviceMapEntries;
}

bool HostDeviceMap::FindDevice(uint8_t port, uint8_t path, uint8_t target, uint32_t* index)
{
    std::lock_guard<std::mutex> guard(mutex_);
    UpdateLocked();
    uint32_t found = FindLocked(port, path, target);
    if (found == kDeviceMapEntries) return false;
    // The index describes the table as of this lookup; a later rebuild may put another device in
    // that slot.
    if (index) *index = found;
    return true;
}

bool HostDeviceMap::IsRemovableDevice(uint8_t port, uint8_t path, uint8_t target)
{
    std::lock_guard<std::mutex> guard(mutex_);
    UpdateLocked();
    uint32_t found = FindLocked(port, path, target);
    return found != kDeviceMapEntries && entries_[found].media == kMediaRemovable;
}

void HostDeviceMap::DevicePathFor(uint8_t port, uint8_t path, uint8_t target, char* text, std::size_t size)
{
    std::lock_guard<std::mutex> guard(mutex_);
    UpdateLocked();
    if (text == nullptr || size == 0) return;
    uint32_t found = FindLocked(port, path, target);
    if (found == kDeviceMapEntries) {
        PortPath(text, size, port);
    } else {
        FormatPath(text, size, entries_[found].kind, entries_[found].number);
    }
}

bool HostDeviceMap::PortAddress(uint8_t port, MemberAddress* address)
{
    std::lock_guard<std::mutex> guard(mutex_);
    UpdateLocked();
    uint32_t found = FindLocked(port, kAnyAddressPart, kAnyAddressPart);
    if (found == kDeviceMapEntries) return false;
    if (address) *address = PackedAddress(entries_[found].address);
    return true;
}

bool HostDeviceMap::LocateDevice(int32_t number, uint8_t port, MemberAddress* address)
{
    std::lock_guard<std::mutex> guard(mutex_);
    UpdateLocked();
    uint32_t found = kDeviceMapEntries;
    if (port == kAnyAddressPart) {
        found = FindNumberLocked(number);
        // Reaches drives the rebuild left out, such as those behind a gap in the numbers or from
        // 24 up. Negative numbers are kept away because FormatPath casts to unsigned.
        if (found == kDeviceMapEntries && number >= 0) {
            char path[kDevicePathRoom];
            FormatPath(path, sizeof path, kMapPhysicalDrive, number);
            // The new entry is appended without touching lastBuild_, so it lasts until the next
            // rebuild. With a full table the probe returns Dropped and the lookup fails.
            if (ProbeLocked(path, kMapPhysicalDrive, number, true) == Probe::Added) found = FindNumberLocked(number);
        }
    } else if (number >= 0) {
        int32_t ordinal = 0;
        for (uint32_t i = 0; i < count_ && found == kDeviceMapEntries; ++i) {
            if (entries_[i].number == -1 || entries_[i].address.port != port) continue;
            // Counts only entries on the port: if they sit at indexes 1, 4 and 5, number 1 skips
            // index 1 and selects index 4, which also ends the loop.
            if (ordinal++ == number) found = i;
        }
    }
    if (found == kDeviceMapEntries) return false;
    if (address) *address = PackedAddress(entries_[found].address);
    return true;
}

uint32_t HostDeviceMap::Snapshot(DeviceMapEntry (&entries)[kDeviceMapEntries])
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Copies the unused slots too and does not refresh, so before the first build the caller gets
    // 24 empty entries and a count of 0.
    for (uint32_t i = 0; i < kDeviceMapEntries; ++i) entries[i] = entries_[i];
    return count_;
}

uint32_t HostDeviceMap::LastBuild()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return lastBuild_;
}

} // namespace veldrane
