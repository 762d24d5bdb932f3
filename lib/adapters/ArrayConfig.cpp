/*
 * Keeps the logical drives of one controller in a single array obtained from the library's
 * allocator, next to a transfer buffer that is allocated on demand. A derived reader's Refresh is
 * expected to size the array with SetLogicalDriveCount and then fill it, adding disks through
 * AddMember. Lookups by address refresh first and then go on by index, while lookups by index
 * answer from the entries as they stand. Pointers handed out for members point into the array
 * itself, so they die when it is freed or replaced by a larger one.
 */
#include "adapters/ArrayConfig.h"

#include "adapters/ScsiAddress.h"
#include "common/Allocator.h"
#include "common/Status.h"

#include <cstddef>
#include <cstdint>

namespace veldrane {

ArrayConfig::ArrayConfig(const AdapterContext& context, uint32_t bufferSize)
    : bufferSize_(bufferSize), context_(context)
{
}

ArrayConfig::~ArrayConfig()
{
    FreeEntries();
    FreeBuffer();
}

// The search runs only over entries that were just refreshed, and the first match wins. On failure
// *index is left untouched, which is why callers look at the status first.
Status ArrayConfig::FindLogicalDrive(const MemberAddress& address, uint32_t* index)
{
    Status result = Refresh();
    if (result != status::kOk) return result;
    for (uint32_t i = 0; i < logicalDriveCount_; ++i) {
        if (SameAddress(entries_[i].address, address)) {
            if (index) *index = i;
            return status::kOk;
        }
    }
    return status::kNotInConfig;
}

Status ArrayConfig::EnsureBuffer()
{
    // A buffer that exists is reused with its old contents. After a failed allocation the pointer
    // is still null, so a later call tries again.
    if (buffer_ != nullptr) return status::kOk;
    void* block = nullptr;
    Status result = context_.memory.Allocate(bufferSize_, &block);
    if (result != status::kOk) return result;
    buffer_ = static_cast<uint8_t*>(block);
    return status::kOk;
}

void ArrayConfig::FreeBuffer()
{
    if (buffer_) context_.memory.Release(buffer_);
    buffer_ = nullptr;
}

Status ArrayConfig::SetLogicalDriveCount(uint32_t count)
{
    if (entryCapacity_ < count) {
        // The old array goes before the new one is requested, so a failure below leaves an empty
        // configuration with count and capacity 0, not the old entries. With capacity 4, a count
        // of 2 reuses the array and a count of 6 replaces it.
        FreeEntries();
        // A count whose array could not even be sized counts as memory that
        // cannot be obtained (a 32-bit size_t overflows long before 2^32 entries).
        if (count > SIZE_MAX / sizeof(LogicalDriveEntry)) return status::kNoMemory;
        void* block = nullptr;
        Status result = context_.memory.Allocate(count * sizeof(LogicalDriveEntry), &block);
        if (result != status::kOk) return result;
        // Allocate hands out zero-filled blocks.
        entries_ = static_cast<LogicalDriveEntry*>(block);
        entryCapacity_ = count;
    }
    // Capacity is left alone when the count shrinks, so a later growth within it needs no
    // allocation.
    logicalDriveCount_ = count;
    // Address and members of a reused entry stay; the reader sets the address,
    // and a member count of 0 hides the old members.
    for (uint32_t i = 0; i < count; ++i) {
        entries_[i].raidLevel = kNoRaidLevel;
        entries_[i].state = kDriveStateOnline;
        entries_[i].sizeBlocks = 0;
        entries_[i].memberCount = 0;
    }
    return status::kOk;
}

void ArrayConfig::FreeEntries()
{
    if (entries_) context_.memory.Release(entries_);
    entries_ = nullptr;
    logicalDriveCount_ = 0;
    entryCapacity_ = 0;
}

bool ArrayConfig::AddMember(uint32_t index, const MemberAddress& address)
{
    if (index >= logicalDriveCount_) return false;
    LogicalDriveEntry& entry = entries_[index];
    for (uint32_t i = 0; i < entry.memberCount; ++i) {
        // A member already listed counts as success, even in a full entry, because this check
        // comes before the limit.
        if (SameAddress(entry.members[i], address)) return true;
    }
    if (entry.memberCount >= kMaxEntryMembers) return false;
    // The limit check above keeps the index within 0 to 39, so the count ends at 40 at most.
    entry.members[entry.memberCount++] = address;
    return true;
}

Status ArrayConfig::GetEntryHeader(uint32_t index, EntryHeader* header) const
{
    if (index >= logicalDriveCount_) return status::kNotInConfig;
    if (header) *header = EntryHeader{entries_[index].raidLevel, entries_[index].state, entries_[index].sizeBlocks};
    return status::kOk;
}

Status ArrayConfig::GetMembers(uint32_t index, const MemberAddress** members, uint32_t* count) const
{
    if (index >= logicalDriveCount_) return status::kNotInConfig;
    if (members) *members = entries_[index].members;
    if (count) *count = entries_[index].memberCount;
    return status::kOk;
}

Status ArrayConfig::GetEntryHeaderByAddress(const MemberAddress& address, EntryHeader* header)
{
    // The index is used right after the refresh that produced it; one kept across a later refresh
    // could name another drive.
    uint32_t index = 0;
    Status result = FindLogicalDrive(address, &index);
    return result != status::kOk ? result : GetEntryHeader(index, header);
}

Status ArrayConfig::GetMembersByAddress(const MemberAddress& address, const MemberAddress** members, uint32_t* count)
{
    uint32_t index = 0;
    Status result = FindLogicalDrive(address, &index);
    return result != status::kOk ? result : GetMembers(index, members, count);
}

Status ArrayConfig::LinkAdapter(Adapter* adapter)
{
    // The link is set before Refresh because a reader reaches its controller through it.
    adapterLink_ = adapter;
    return Refresh();
}

Status ArrayConfig::GetVersionTexts(const char** firmwareText, const char** biosText)
{
    Status result = Refresh();
    if (result != status::kOk) return result;
    if (firmwareText) *firmwareText = firmwareVersion_;
    if (biosText) *biosText = biosVersion_;
    return status::kOk;
}

bool ArrayConfig::AdjustUsableSize(LogicalDriveEntry& entry, uint32_t memberCount)
{
    switch (entry.raidLevel) {
    case 1:
    case 6:
        entry.sizeBlocks >>= 1;
        return true;
    case 3:
    case 5:
        // One member's share holds parity; without members there is no share.
        if (memberCount == 0) return false;
        // Four members with a raw sum of 4000 blocks give 4000 - 4000 / 4 = 3000. Each call
        // shrinks the size again, so it must run once per entry, after the whole sum is in.
        entry.sizeBlocks -= entry.sizeBlocks / memberCount;
        return true;
    default:
        return false;
    }
}

} // namespace veldrane
