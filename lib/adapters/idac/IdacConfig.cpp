#include "adapters/idac/IdacConfig.h"

#include "adapters/Adapter.h"
#include "adapters/DevicePaths.h"
#include "adapters/HostDeviceMap.h"
#include "adapters/idac/IdacAdapter.h"
#include "adapters/idac/VendorArrayLibrary.h"
#include "common/Bytes.h"
#include "host/Host.h"
#include "veldrane.h"
#include "windows/IdacRequests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace veldrane {

namespace {

using namespace win::idac;

// RAID levels of container types 0-25.
constexpr uint32_t kLevels[] = {
    kNoRaidLevel,
    1,
    0,
    kNoRaidLevel,
    5,
    kNoRaidLevel,
    kNoRaidLevel,
    5,
    50,
    4,
    40,
    3,
    30,
    10,
    0,
    1,
    kNoRaidLevel,
    0,
    3,
    5,
    kNoRaidLevel,
    kNoRaidLevel,
    kNoRaidLevel,
    1,
    1,
    10,
};
static_assert(std::size(kLevels) == 26);

// Container types that are never reported.
constexpr uint32_t kUnreportedTypeA = 5;
constexpr uint32_t kUnreportedTypeB = 6;

// Logical drive states.
constexpr uint32_t kUnknown = LOGICAL_DRIVE_UNKNOWN;
constexpr uint32_t kOnline = LOGICAL_DRIVE_ONLINE;
constexpr uint32_t kDegraded = LOGICAL_DRIVE_DEGRADED;

// Container state codes 0-5 as a first logical drive state.
constexpr uint32_t kStates[] = {
    kUnknown, LOGICAL_DRIVE_REBUILD, kDegraded, LOGICAL_DRIVE_REBUILD, kOnline, LOGICAL_DRIVE_FAILED,
};

// Release stage codes 0-5 as text; other codes as 0.
constexpr const char* kStages[] = {"", " INT", " ALP", " BET", " REL", ""};

// The channel a container's own address starts from.
constexpr uint8_t kContainerChannel = 5;

// Member slots the transfer buffer holds whole.
constexpr uint32_t kMaxSlots = (kIdacConfigBufferSize - container::kFirstSlot) / container::kSlotSize;

// A vendor call that answered failure (0) is a failure, never success.

// The product name, each UTF-16 character narrowed to its low byte, up to a
// zero character or the end of the record, at most 63 characters.
void ProductName(const uint8_t* record, char (&name)[64])
{
    constexpr uint32_t characters = (general::kSize - general::kProductName) / 2;
    uint32_t n = 0;
    for (; n < characters && n + 1 < sizeof name; ++n) {
        const uint16_t c = ReadLe16(record + general::kProductName + 2 * n);
        if (c == 0) break;
        name[n] = static_cast<char>(c & 0xFF);
    }
    name[n] = '\0';
}

} // namespace

IdacConfig::IdacConfig(const AdapterContext& context) : ArrayConfig(context, kIdacConfigBufferSize) {}

VendorArrayLibrary& IdacConfig::VendorLibrary() const { return Context().arrayLibrary; }

uint32_t IdacConfig::LevelOfType(uint32_t type) { return type < std::size(kLevels) ? kLevels[type] : kNoRaidLevel; }

uint32_t IdacConfig::MapContainerState(const uint8_t* record, uint32_t level)
{
    const uint32_t code = ReadLe32(record + container::kState);
    uint32_t state = code < std::size(kStates) ? kStates[code] : kUnknown;
    if ((level == 0 || level == kNoRaidLevel) && ReadLe32(record + container::kHidden) == 0 && state == kUnknown)
        state = kOnline;
    if (level == 5) {
        const bool conditionA = ReadLe32(record + container::kConditionA) != 0;
        const bool conditionB = ReadLe32(record + container::kConditionB) != 0;
        if (state == kUnknown) {
            state = conditionA ? kDegraded : kOnline;
        } else if (state == kOnline && (!conditionB || conditionA)) {
            state = kDegraded;
        }
    }
    return state;
}

Status IdacConfig::Refresh()
{
    const uint32_t now = Context().host.WallSeconds();
    if (now > kIdacRefreshSeconds && now - lastRefresh_ < kIdacRefreshSeconds) return status::kOk;
    auto* adapter = dynamic_cast<IdacAdapter*>(AdapterLink());
    if (adapter == nullptr) return status::kBadDevice;
    char path[kDevicePathRoom];
    adapter->DriverPath(path, sizeof path);
    ArrayHandle handle = 0;
    const ArrayCallResult opened = VendorLibrary().OpenAdapter(path, &handle);
    if (!opened.Succeeded()) return opened.Failure(status::kOpenFailed);
    const Status result = ReadController(handle, now);
    VendorLibrary().CloseAdapter(handle);
    return result;
}

Status IdacConfig::ReadController(ArrayHandle handle, uint32_t now)
{
    const Status ready = EnsureBuffer();
    if (ready != status::kOk) return ready;
    if (!identified_) IdentifyController(handle);

    uint8_t containers[list::kSize] = {};
    uint32_t stamp = 0;
    uint32_t count = 0;
    const ArrayCallResult listed = VendorLibrary().ContainerList(handle, &stamp, list::kSize, &count, containers);
    if (!listed.Succeeded()) return listed.Failure(status::kGenFailure);
    lastRefresh_ = now;
    if (configStamp_ != 0 && configStamp_ == stamp) return status::kOk;

    // No more entries than the list holds, whatever the count claims.
    count = std::min(count, list::kMaxEntries);
    const Status sized = SetLogicalDriveCount(count);
    if (sized != status::kOk) return sized;
    // Containers that are not reported take no logical drive: the drives are
    // the reported ones, in list order.
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Walk walk{};
        walk.readsLeft = kIdacMaxReadsPerDrive;
        bool reported = false;
        const ArrayCallResult result = ReadContainer(handle, used, containers + i * list::kEntrySize, walk, &reported);
        if (result.Answered(kIdacWalkEnds)) break;
        if (!result.Succeeded()) {
            // The drives read whole stay; the stamp does not, so the next read
            // starts over.
            logicalDriveCount_ = used;
            return result.Failure(status::kGenFailure);
        }
        if (!reported) continue;
        // A logical drive without members would stand for every disk of the
        // adapter; it has itself as its one member instead.
        LogicalDriveEntry& entry = entries_[used];
        if (entry.memberCount == 0) static_cast<void>(AddMember(used, entry.address)); // room for one is there
        ++used;
    }
    logicalDriveCount_ = used;
    configStamp_ = stamp;
    return status::kOk;
}

ArrayCallResult IdacConfig::ReadContainer(ArrayHandle handle, uint32_t index, const uint8_t* entry, Walk& walk,
                                          bool* reported)
{
    if (walk.readsLeft == 0) return kArrayCallSucceeded; // enough of this tree
    --walk.readsLeft;
    // Whatever the library does not write reads as zero.
    std::memset(buffer_, 0, bufferSize_);
    const ArrayCallResult result = VendorLibrary().ContainerInfo(handle, entry, buffer_, bufferSize_);
    if (!result.Succeeded()) return result;
    const uint8_t* record = buffer_;
    const uint32_t type = ReadLe32(record + container::kType);
    if (ReadLe32(record + container::kHidden) != 0 || type == kUnreportedTypeA || type == kUnreportedTypeB)
        return kArrayCallSucceeded;

    const uint32_t level = LevelOfType(type);
    LogicalDriveEntry& drive = entries_[index];
    const auto port = static_cast<uint8_t>(AdapterLink()->PortNumber());
    if (walk.depth == 0) {
        *reported = true;
        MemberAddress address{record[container::kNumber], kContainerChannel, port};
        const uint32_t hostDisk = ReadLe32(record + container::kHostDisk);
        // Without that host disk the drive keeps its own address.
        if (hostDisk <= static_cast<uint32_t>(INT32_MAX))
            static_cast<void>(
                Context().deviceMap.LocateDevice(static_cast<int32_t>(hostDisk), kAnyAddressPart, &address));
        drive.raidLevel = level;
        drive.state = MapContainerState(record, level);
        // Sizes from 2 TiB up are held at the largest the entry can say.
        drive.sizeBlocks =
            static_cast<uint32_t>(std::min<uint64_t>(ReadLe64(record + container::kSizeBytes) >> 9, UINT32_MAX));
        drive.address = address;
    } else if (drive.raidLevel == 0) {
        // A stripe over mirrors reads 10, over RAID 5 containers 50.
        drive.raidLevel = level < 10 ? level * 10 : level;
    }

    // Only the slots the buffer holds are read, whatever the count claims.
    const uint32_t members = std::min(ReadLe32(record + container::kMemberCount), kMaxSlots);
    const uint8_t* slots = record + container::kFirstSlot;
    if (ReadLe32(record + container::kDiskMembers) != 0) {
        for (uint32_t k = 0; k < members; ++k) {
            const uint8_t* slot = slots + k * container::kSlotSize;
            // A member listed twice or beyond the room counts once.
            static_cast<void>(
                AddMember(index, MemberAddress{slot[container::kSlotTarget], slot[container::kSlotChannel], port}));
        }
        return kArrayCallSucceeded;
    }
    if (walk.depth >= kIdacMaxNesting) return kArrayCallSucceeded; // nested deeper than any controller builds
    // The next read reuses the buffer: the member entries are copied first.
    uint8_t copies[kMaxSlots * list::kEntrySize];
    for (uint32_t k = 0; k < members; ++k)
        std::memcpy(copies + k * list::kEntrySize, slots + k * container::kSlotSize, list::kEntrySize);
    walk.path[walk.depth] = entry;
    ArrayCallResult last = kArrayCallSucceeded;
    for (uint32_t k = 0; k < members && last.Succeeded(); ++k) {
        const uint8_t* member = copies + k * list::kEntrySize;
        // A container that lists itself or one above it would never end.
        const bool cycle = std::any_of(walk.path, walk.path + walk.depth + 1, [&](const uint8_t* above) {
            return std::memcmp(above, member, list::kEntrySize) == 0;
        });
        if (cycle) continue;
        ++walk.depth;
        last = ReadContainer(handle, index, member, walk, reported);
        --walk.depth;
    }
    return last;
}

void IdacConfig::IdentifyController(ArrayHandle handle)
{
    // Zeroed first: a call that fills nothing reads as zeros.
    uint8_t record[general::kSize] = {};
    VendorLibrary().GeneralInformation(handle, record);
    memorySizeMB_ = ReadLe32(record + general::kMemoryBytes) >> 20;
    const uint8_t stage = record[general::kStage];
    std::snprintf(firmwareVersion_, sizeof firmwareVersion_, "%u.%u-%u%s", record[general::kMajor],
                  record[general::kMinor], record[general::kBuild], kStages[stage < std::size(kStages) ? stage : 0]);
    Adapter* adapter = AdapterLink();
    adapter->SetModelCode(ReadLe32(record + general::kModelCode));
    char name[64];
    ProductName(record, name);
    // A controller that names itself nothing keeps the name it has.
    if (name[0] != '\0') adapter->SetName(name);
    identified_ = true;
}

} // namespace veldrane
