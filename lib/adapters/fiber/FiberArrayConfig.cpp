/*
 * Reads the array's identity and logical drive table through vendor queries and turns them into
 * drive entries with member disks. A refresh identifies the array first if that has not yet
 * succeeded, then reads the table, and the time stamp moves only when both went well. Each reply
 * lands in the adapter's data area, which the next query reuses, so it is decoded before another
 * is sent. Counts found in the table are cut to what the reply and its records can hold.
 */
#include "adapters/fiber/FiberArrayConfig.h"

#include "adapters/Adapter.h"
#include "adapters/HostDeviceMap.h"
#include "adapters/fiber/VendorCommand.h"
#include "common/Bytes.h"
#include "common/Text.h"
#include "host/Host.h"

#include <algorithm>
#include <cstdio>

namespace veldrane {

namespace {

constexpr uint32_t kConfigBufferSize = 256;
constexpr uint32_t kQueryCdbLength = 10;
constexpr uint32_t kQueryCodeByte = 2;
constexpr uint32_t kAllocationByte = 7;

// Identification reply, little-endian.
constexpr uint32_t kModelCode = 0;
constexpr uint32_t kFirmwareMajor = 4;
constexpr uint32_t kFirmwareMinor = 5;
constexpr uint32_t kMemoryBytes = 24;
constexpr uint32_t kIdentificationLength = kMemoryBytes + 4;

// Logical drive table reply.
constexpr uint32_t kDriveCount = 8;
constexpr uint32_t kFirstRecord = 12;
// A record is 4 bytes of head and 8 groups of 52 bytes: 4 + 8 * 52 = 420.
constexpr uint32_t kRecordLength = 420;
constexpr uint32_t kRecordState = 0;
constexpr uint32_t kRecordRaidType = 1;
constexpr uint32_t kRecordGroups = 2;
constexpr uint32_t kFirstGroup = 4;
// A group is 4 bytes of head and 4 members of 12 bytes: 4 + 4 * 12 = 52.
constexpr uint32_t kGroupLength = 52;
constexpr uint32_t kMaxGroups = 8;
constexpr uint32_t kGroupMembers = 0;
constexpr uint32_t kFirstMember = 4;
constexpr uint32_t kMemberLength = 12;
constexpr uint32_t kMaxGroupMembers = 4;
constexpr uint32_t kMemberChannel = 0;
constexpr uint32_t kMemberTarget = 1;
constexpr uint32_t kMemberBlocks = 8;

constexpr uint8_t kRaidTypeMask = 0x7F;
constexpr const char* kModelSuffixes[] = {"LX", "MX", "SX", "TX"};
constexpr const char* kUnidentifiedName = "Brantix/null";
constexpr const char* kUnidentifiedVersion = "-";

uint32_t StateOf(uint8_t code)
{
    switch (code) {
    case 0xFF:
        return LOGICAL_DRIVE_OFFLINE;
    case 0x04:
        return LOGICAL_DRIVE_FAILED;
    case 0x03:
        return LOGICAL_DRIVE_ONLINE;
    default:
        return LOGICAL_DRIVE_UNKNOWN;
    }
}

// The top bit of the type is dropped before the level is read: 85h gives 5, and 86h gives 6, which
// stands for RAID 10. Type 7 has no level, and other values pass through as they are.
uint32_t RaidLevelOf(uint8_t type)
{
    const uint32_t level = type & kRaidTypeMask;
    if (level == 6) return 10;
    if (level == 7) return kNoRaidLevel;
    return level;
}

} // namespace

FiberArrayConfig::FiberArrayConfig(const AdapterContext& context) : ArrayConfig(context, kConfigBufferSize) {}

Status FiberArrayConfig::SendArrayQuery(uint8_t query)
{
    Adapter* adapter = AdapterLink();
    if (adapter == nullptr) return status::kBadDevice;
    uint8_t cdb[kQueryCdbLength] = {};
    cdb[0] = kArrayQuery;
    cdb[kQueryCodeByte] = query;
    // The reply length goes in big-endian at bytes 7 and 8, so 1400h is stored as 14h 00h.
    WriteBe(&cdb[kAllocationByte], 2, kArrayReplyLength);
    // A short reply leaves zeros behind it, never an earlier reply.
    return adapter->CommandForReply(0, 0, cdb, kQueryCdbLength);
}

Status FiberArrayConfig::IdentifyArray()
{
    Adapter* adapter = AdapterLink();
    const Status result = SendArrayQuery(kQueryIdentification);
    // The adapter may be null here. The query has then returned kBadDevice, so the test below ends
    // the method before the pointer is used.
    const uint8_t* data = adapter ? adapter->GetBuffer(0) : nullptr;
    // Even a successful query is refused when the data area is missing or shorter than the 28
    // bytes decoded below. identified_ then stays 0 and the next refresh that gets past its
    // interval check asks again.
    if (result != status::kOk || data == nullptr || adapter->BufferCapacity() < kIdentificationLength) {
        CopyTerminated(firmwareVersion_, sizeof firmwareVersion_, kUnidentifiedVersion);
        if (adapter) adapter->SetName(kUnidentifiedName);
        return result != status::kOk ? result : Status(status::kNotEnoughMemory);
    }
    // The minor number has at least two digits: major 3 and minor 5 read as "3.05".
    std::snprintf(firmwareVersion_, sizeof firmwareVersion_, "%d.%2.2d", data[kFirmwareMajor], data[kFirmwareMinor]);
    // The array reports bytes, and the shift by 20 makes them megabytes: 10000000h becomes 256.
    memorySizeMB_ = ReadLe32(data + kMemoryBytes) >> 20;
    const uint32_t model = ReadLe32(data + kModelCode);
    adapter->SetModelCode(model);
    // Only the low byte of the model code picks the suffix, counted from 1: 1 gives "LX" and 4
    // gives "TX". With 0 or anything above 4 the name goes without a suffix.
    const uint8_t suffix = static_cast<uint8_t>(model);
    char name[32];
    if (suffix >= 1 && suffix <= std::size(kModelSuffixes)) {
        std::snprintf(name, sizeof name, "Brantix %s", kModelSuffixes[suffix - 1]);
    } else {
        std::snprintf(name, sizeof name, "Brantix");
    }
    adapter->SetName(name);
    identified_ = 1;
    return status::kOk;
}

Status FiberArrayConfig::Refresh()
{
    const uint32_t now = Context().host.WallSeconds();
    // With the last read at 990, a call at 1000 returns at once and one at 1005 reads again. If
    // the clock has gone back behind the last read, the unsigned difference wraps to a large value
    // and the table is normally read again.
    if (now > kArrayRefreshSeconds && now - lastRefresh_ < kArrayRefreshSeconds) return status::kOk;
    if (!identified_) {
        Status identified = IdentifyArray();
        if (identified != status::kOk) return identified;
    }
    Status result = ReadLogicalDrives();
    if (result != status::kOk) return result;
    // A failed read leaves the old time in place, so the next call tries again without waiting out
    // the interval.
    lastRefresh_ = now;
    return status::kOk;
}

Status FiberArrayConfig::ReadLogicalDrives()
{
    Adapter* adapter = AdapterLink();
    Status result = SendArrayQuery(kQueryLogicalDrives);
    if (result != status::kOk) return result;
    // The adapter needs no null test here, because SendArrayQuery has already failed without one.
    const uint8_t* data = adapter->GetBuffer(0);
    const uint32_t available = std::min(kArrayReplyLength, adapter->BufferCapacity());
    if (data == nullptr || available <= kDriveCount) return status::kNotEnoughMemory;
    // Only the records that lie within the reply are read, whatever the
    // count claims.
    const uint32_t fitting = available < kFirstRecord ? 0 : (available - kFirstRecord) / kRecordLength;
    // A full reply of 5120 bytes has room for (5120 - 12) / 420 = 12 whole records, so a count of
    // 20 is cut to 12.
    const uint32_t count = std::min<uint32_t>(data[kDriveCount], fitting);
    // The count must be set before the loop, which fills entries_ by index up to it.
    result = SetLogicalDriveCount(count);
    if (result != status::kOk) return result;

    const auto port = static_cast<uint8_t>(adapter->PortNumber());
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = data + kFirstRecord + i * kRecordLength;
        LogicalDriveEntry& entry = entries_[i];
        MemberAddress address{static_cast<uint8_t>(i), 0, port};
        // Without a host device of that number the drive keeps its own address.
        static_cast<void>(Context().deviceMap.LocateDevice(static_cast<int32_t>(i), port, &address));
        entry.raidLevel = RaidLevelOf(record[kRecordRaidType]);
        entry.state = StateOf(record[kRecordState]);
        entry.address = address;
        // Summed in 64 bits, since up to 32 members of 32-bit sizes can exceed what the entry's
        // field holds.
        uint64_t blocks = 0;
        const uint32_t groups = std::min<uint32_t>(record[kRecordGroups], kMaxGroups);
        for (uint32_t g = 0; g < groups; ++g) {
            const uint8_t* group = record + kFirstGroup + g * kGroupLength;
            const uint32_t members = std::min<uint32_t>(group[kGroupMembers], kMaxGroupMembers);
            for (uint32_t m = 0; m < members; ++m) {
                const uint8_t* member = group + kFirstMember + m * kMemberLength;
                blocks += ReadLe32(member + kMemberBlocks);
                // A member listed twice or beyond the room counts once.
                static_cast<void>(
                    AddMember(i, MemberAddress{member[kMemberTarget], member[kMemberChannel], address.adapter}));
            }
        }
        // A size beyond 32 bits is held at the largest the entry can say.
        entry.sizeBlocks = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
        // Comes last because it works on the size and member count gathered above.
        static_cast<void>(AdjustUsableSize(entry, entry.memberCount)); // unchanged is as good
    }
    return status::kOk;
}

} // namespace veldrane
