// One adapter's RAID configuration: the logical drives its controller presents
// and the member disks of each. A family reader derives from ArrayConfig and
// fills the entries in Refresh through the operations of the base; the plain
// configuration stands for adapters without RAID firmware.
#pragma once

#include "adapters/AdapterContext.h"
#include "common/Status.h"
#include "veldrane.h"

#include <cstdint>

namespace veldrane {

class Adapter;

constexpr uint32_t kMaxEntryMembers = 40;
constexpr uint32_t kNoRaidLevel = 0xFFFF;
constexpr uint32_t kVersionTextSize = 16;

// LogicalDriveState values.
constexpr uint32_t kDriveStateUnknown = 0;
constexpr uint32_t kDriveStateOnline = 3;

// One logical drive, held by value in the configuration's entry array.
struct LogicalDriveEntry {
    uint32_t raidLevel;
    uint32_t state;
    uint32_t sizeBlocks;   // usable size in 512-byte blocks
    uint8_t memberCount;   // valid entries in members, 0..40
    MemberAddress address; // the logical drive's own address
    MemberAddress members[kMaxEntryMembers];
};

// The first three fields of an entry.
struct EntryHeader {
    uint32_t raidLevel;
    uint32_t state;
    uint32_t sizeBlocks;
};

class ArrayConfig {
public:
    ArrayConfig(const AdapterContext& context, uint32_t bufferSize);
    virtual ~ArrayConfig();
    ArrayConfig(const ArrayConfig&) = delete;
    ArrayConfig& operator=(const ArrayConfig&) = delete;

    // Reads the controller's configuration into the entries.
    virtual Status Refresh() = 0;
    // Refreshes, then the first entry with that address: status::kOk and its index, or
    // status::kNotInConfig.
    virtual Status FindLogicalDrive(const MemberAddress& address, uint32_t* index);

    // The transfer buffer of bufferSize bytes, allocated on first use: status::kOk or
    // status::kNoMemory.
    Status EnsureBuffer();
    void FreeBuffer();
    // n entries in use, each with a reset header and no members; the array
    // grows (zero-filled) when it holds fewer than n. status::kOk or status::kNoMemory.
    Status SetLogicalDriveCount(uint32_t count);
    void FreeEntries();
    // Adds a member to entry index once; false for an index out of range or
    // an entry that already lists 40 others.
    bool AddMember(uint32_t index, const MemberAddress& address);

    // By index, no Refresh: status::kOk, or status::kNotInConfig for an index out of range.
    Status GetEntryHeader(uint32_t index, EntryHeader* header) const;
    Status GetMembers(uint32_t index, const MemberAddress** members, uint32_t* count) const;
    // By address, through FindLogicalDrive.
    Status GetEntryHeaderByAddress(const MemberAddress& address, EntryHeader* header);
    Status GetMembersByAddress(const MemberAddress& address, const MemberAddress** members, uint32_t* count);

    // Links the adapter the configuration is read through, then refreshes;
    // the link stays when Refresh fails.
    Status LinkAdapter(Adapter* adapter);
    // Refreshes, then the firmware and secondary version texts.
    Status GetVersionTexts(const char** firmwareText, const char** biosText);

    // Turns the raw sum of the members' blocks into the usable size of the
    // entry's RAID level; true when the size changed.
    static bool AdjustUsableSize(LogicalDriveEntry& entry, uint32_t memberCount);

    uint32_t LogicalDriveCount() const { return logicalDriveCount_; }
    uint32_t MemorySizeMB() const { return memorySizeMB_; }
    uint32_t EntryCapacity() const { return entryCapacity_; }
    Adapter* AdapterLink() const { return adapterLink_; }
    uint8_t* Buffer() const { return buffer_; }
    uint32_t BufferSize() const { return bufferSize_; }
    // Entry index, or none when index is not below the count.
    const LogicalDriveEntry* Entry(uint32_t index) const
    {
        return index < logicalDriveCount_ ? &entries_[index] : nullptr;
    }
    const char* FirmwareVersion() const { return firmwareVersion_; }
    const char* BiosVersion() const { return biosVersion_; }

protected:
    const AdapterContext& Context() const { return context_; }

    uint32_t logicalDriveCount_ = 0;
    uint32_t memorySizeMB_ = 0; // set by the family reader; 0 until known
    uint32_t entryCapacity_ = 0;
    Adapter* adapterLink_ = nullptr; // not owned
    uint8_t* buffer_ = nullptr;
    const uint32_t bufferSize_;
    uint32_t lastRefresh_ = 0; // wall-clock seconds of the last read
    LogicalDriveEntry* entries_ = nullptr;
    char biosVersion_[kVersionTextSize] = {};
    char firmwareVersion_[kVersionTextSize] = {};

private:
    const AdapterContext context_;
};

} // namespace veldrane
