/*
 * Answers questions about logical drives from per-adapter configuration objects that are built
 * once, together, on first use. An accessor takes the adapter's lock and calls GetArrayConfig,
 * which builds the registry if needed, links the object to its adapter once and opens the adapter.
 * The accessor then copies what it needs into the caller's places before the lock goes. The
 * adapter lock is taken first and buildLock_ inside it; buildLock_ covers only building and
 * releasing, while count_ tells readers whether the objects may be used.
 */
#include "inventory/ConfigRegistry.h"

#include "adapters/Adapter.h"
#include "adapters/PlainArrayConfig.h"
#include "adapters/ScsiAddress.h"
#include "common/Allocator.h"
#include "common/Status.h"
#include "common/Text.h"
#include "inventory/DeviceAddress.h"
#include "registry/AdapterFactory.h"
#include "registry/AdapterLockTable.h"
#include "registry/AdapterRegistry.h"

#include <new>

namespace veldrane {

namespace {

// FillInfo copies at most this many members into a caller's record; the limit also keeps the count
// within the record's one-byte memberCount.
constexpr uint32_t kMaxInfoMembers = 64;

// Header and members of an entry as last read.
Status ReadEntry(const ArrayConfig& config, uint32_t index, EntryHeader* header, const MemberAddress** members,
                 uint32_t* count)
{
    // The members are asked for only once the header was read, so after a failed header read the
    // caller's members and count keep their initial values.
    Status result = config.GetEntryHeader(index, header);
    return result != status::kOk ? result : config.GetMembers(index, members, count);
}

// An empty list matches no disk, so a logical drive without members has to be handled by the
// caller where it matters.
bool Lists(const MemberAddress* members, uint32_t count, const MemberAddress& disk)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (SameAddress(members[i], disk)) return true;
    }
    return false;
}

// Header and members into the caller's record; a logical drive without
// members has one, its own address. The record's address bytes stay.
void FillInfo(const EntryHeader& header, const MemberAddress* members, uint32_t count, const MemberAddress& own,
              LogicalDriveInfo* info)
{
    if (info == nullptr) return;
    info->raidLevel = header.raidLevel;
    info->state = header.state;
    info->sizeBlocks = header.sizeBlocks;
    if (count == 0) {
        info->memberCount = 1;
        info->members[0] = own;
        return;
    }
    // Members past the limit are dropped without an error: a list of 70 is reported as memberCount
    // 64 with the first 64 addresses.
    if (count > kMaxInfoMembers) count = kMaxInfoMembers;
    info->memberCount = static_cast<uint8_t>(count);
    for (uint32_t i = 0; i < count; ++i) info->members[i] = members[i];
}

} // namespace

// The object depends on the adapter class alone; the port number is there for overrides.
// BuildConfigRegistry takes a null result as lack of memory.
std::unique_ptr<ArrayConfig> ConfigRegistry::MakeConfig(uint32_t, uint32_t adapterClass)
{
    return CreateArrayConfig(adapterClass, context_);
}

// A missing adapter is not an error here: the status is kOk and the pointer null, so the caller
// has to test both.
Status ConfigRegistry::FindLinkAdapter(uint32_t adapterIndex, Adapter** adapter)
{
    Status result = adapters_.BuildAdapters();
    if (result != status::kOk) return result;
    *adapter = adapters_.FindAdapter(0, adapterIndex);
    return status::kOk;
}

Status ConfigRegistry::BuildConfigRegistry()
{
    // Once built, callers leave here without the mutex. The test is repeated under it because
    // another thread may have finished the build while this one waited. With no ports the count
    // stays 0, and the next call goes through the build again.
    if (Count() != 0) return status::kOk;
    std::lock_guard<std::mutex> guard(buildLock_);
    if (Count() != 0) return status::kOk;

    Status result = context_.ports.Build();
    if (result != status::kOk) {
        ReleaseObjects();
        return result;
    }
    uint32_t ports = context_.ports.Count();
    // configs_ has kMaxPorts places. An adapter number beyond them is later answered with
    // kBadDevice.
    if (ports > kMaxPorts) ports = kMaxPorts;
    for (uint32_t port = 0; port < ports; ++port) {
        PortRecord record;
        context_.ports.GetPortRecord(port, &record);
        std::unique_ptr<ArrayConfig> config = MakeConfig(port, record.adapterClass);
        if (!config) {
            // Drops the objects made for lower ports, so a later call starts again from an empty
            // registry.
            ReleaseObjects();
            return status::kNotEnoughMemory;
        }
        configs_[port] = std::move(config);
    }
    // Published whole, so no other thread sees a registry that a failed build
    // is about to empty.
    count_.store(ports, std::memory_order_release);
    return status::kOk;
}

void ConfigRegistry::ReleaseConfigRegistry()
{
    std::lock_guard<std::mutex> guard(buildLock_);
    ReleaseObjects();
}

// Takes no lock itself, because BuildConfigRegistry calls it with buildLock_ already held. The
// count goes to 0 before the objects are destroyed, so that a new reader finds the registry empty
// first.
void ConfigRegistry::ReleaseObjects()
{
    count_.store(0, std::memory_order_release);
    for (auto& config : configs_) config.reset();
}

// The accessors below call this while holding the same adapter's lock, so one thread takes that
// lock twice; it must allow such nesting.
Status ConfigRegistry::GetArrayConfig(uint32_t adapterIndex, ArrayConfig** config)
{
    // Linking reads the configuration and Open talks to the adapter.
    AdapterLock guard(locks_, adapterIndex);
    Status result = BuildConfigRegistry();
    if (result != status::kOk) return result;
    if (adapterIndex >= Count()) return status::kBadDevice;

    ArrayConfig* object = configs_[adapterIndex].get();
    // Linking happens on the first request for this adapter, not during the build, so building the
    // registry sends nothing through LinkAdapter.
    if (object->AdapterLink() == nullptr) {
        Adapter* adapter = nullptr;
        result = FindLinkAdapter(adapterIndex, &adapter);
        if (result != status::kOk) return result;
        if (adapter == nullptr) return status::kBadDevice;
        result = object->LinkAdapter(adapter);
        if (result != status::kOk) return result;
    }
    // Open is called on each request, also for an object linked long ago, and its failure is
    // returned before the caller gets the object.
    result = object->AdapterLink()->Open();
    if (result != status::kOk) return result;
    if (config) *config = object;
    return status::kOk;
}

Status ConfigRegistry::GetLogicalDriveMembers(const MemberAddress& address, uint32_t* count, MemberAddress* members)
{
    AdapterLock guard(locks_, address.adapter);
    ArrayConfig* config = nullptr;
    const MemberAddress* found = nullptr;
    uint32_t listed = 0;
    Status result = GetArrayConfig(address.adapter, &config);
    if (result == status::kOk) result = config->GetMembersByAddress(address, &found, &listed);
    // The address is also given as the only member when the lookup failed, so the outputs are
    // filled either way and only the status tells the cases apart.
    if (result != status::kOk || listed == 0) {
        if (members) members[0] = address;
        if (count) *count = 1;
        return result;
    }
    if (members) {
        for (uint32_t i = 0; i < listed; ++i) members[i] = found[i];
    }
    if (count) *count = listed;
    return status::kOk;
}

Status ConfigRegistry::ReadLogicalDriveInfo(const MemberAddress& address, LogicalDriveInfo* info)
{
    AdapterLock guard(locks_, address.adapter);
    ArrayConfig* config = nullptr;
    Status result = GetArrayConfig(address.adapter, &config);
    if (result != status::kOk) return result;
    // Each lookup by address finds the logical drive afresh.
    EntryHeader header{};
    const MemberAddress* members = nullptr;
    uint32_t count = 0;
    result = config->GetEntryHeaderByAddress(address, &header);
    if (result == status::kOk) result = config->GetMembersByAddress(address, &members, &count);
    // The record is filled only after both lookups succeeded; on an error the caller's info is
    // unchanged.
    if (result != status::kOk) return result;
    FillInfo(header, members, count, address, info);
    return status::kOk;
}

Status ConfigRegistry::GetLogicalDriveAt(uint32_t adapterIndex, uint32_t index, MemberAddress* address,
                                         LogicalDriveInfo* info)
{
    AdapterLock guard(locks_, adapterIndex);
    ArrayConfig* config = nullptr;
    Status result = GetArrayConfig(adapterIndex, &config);
    if (result != status::kOk) return result;
    const LogicalDriveEntry* entry = config->Entry(index);
    if (entry == nullptr) return status::kNotInConfig;
    // Written before the header is read, so the address is set even when that later read fails.
    if (address) *address = entry->address;
    if (info == nullptr) return status::kOk;

    EntryHeader header{};
    const MemberAddress* members = nullptr;
    uint32_t count = 0;
    result = ReadEntry(*config, index, &header, &members, &count);
    if (result != status::kOk) return result;
    FillInfo(header, members, count, entry->address, info);
    return status::kOk;
}

// Address 0x00020103 means adapter 2, channel 1, target 3. If that disk is listed by drives of
// level 5 and level 1, the answer is 1. Drives without members don't count.
Status ConfigRegistry::GetDeviceRaidLevel(uint32_t deviceAddress, uint32_t* level)
{
    const MemberAddress disk = ThreeByteAddress(deviceAddress);
    AdapterLock guard(locks_, disk.adapter);
    uint32_t lowest = kNoRaidLevel;
    ArrayConfig* config = nullptr;
    Status result = GetArrayConfig(disk.adapter, &config);
    if (result == status::kOk) {
        for (uint32_t i = 0; i < config->LogicalDriveCount(); ++i) {
            EntryHeader header{};
            const MemberAddress* members = nullptr;
            uint32_t count = 0;
            result = ReadEntry(*config, i, &header, &members, &count);
            if (result != status::kOk) break;
            if (Lists(members, count, disk) && header.raidLevel < lowest) lowest = header.raidLevel;
        }
    }
    // Written on failure too: the lowest level found before the error, or kNoRaidLevel. Callers
    // must therefore check the status before using it.
    if (level) *level = lowest;
    return result;
}

// Unlike GetDeviceRaidLevel, this leaves the caller's figure untouched on an error.
Status ConfigRegistry::GetDeviceArrayState(uint32_t deviceAddress, uint32_t* figure)
{
    const MemberAddress disk = ThreeByteAddress(deviceAddress);
    AdapterLock guard(locks_, disk.adapter);
    ArrayConfig* config = nullptr;
    Status result = GetArrayConfig(disk.adapter, &config);
    if (result != status::kOk) return result;
    uint32_t state = kDriveStateUnknown;
    for (uint32_t i = 0; i < config->LogicalDriveCount(); ++i) {
        EntryHeader header{};
        const MemberAddress* members = nullptr;
        uint32_t count = 0;
        result = ReadEntry(*config, i, &header, &members, &count);
        if (result != status::kOk) return result;
        // An unknown state is passed over first, so even a drive without members cannot replace a
        // known state with it.
        if (header.state == kDriveStateUnknown) continue;
        // A logical drive without members stands for every disk of the
        // adapter and sets the figure. States compare as the unsigned
        // figures they are.
        if (count == 0) {
            // This assignment may also lower the figure, so the order of entries counts: with
            // state at 5, a drive without members in state 2 makes it 2, and a later one listing
            // the disk in state 3 raises it to 3.
            state = header.state;
        } else if (Lists(members, count, disk) && header.state > state) {
            state = header.state;
        }
    }
    if (figure) *figure = state;
    return status::kOk;
}

Status ConfigRegistry::GetAdapterVersionTexts(uint32_t adapterIndex, char* firmwareText, uint32_t firmwareLength,
                                              char* biosText, uint32_t biosLength)
{
    AdapterLock guard(locks_, adapterIndex);
    ArrayConfig* config = nullptr;
    Status result = GetArrayConfig(adapterIndex, &config);
    if (result != status::kOk) return result;
    const char* firmware = nullptr;
    const char* bios = nullptr;
    result = config->GetVersionTexts(&firmware, &bios);
    if (result != status::kOk) return result;
    // Two limits apply: the source length is bounded by kVersionTextSize and the copy by the
    // caller's length. Either text may be left out by passing null.
    if (firmwareText) CopyTerminated(firmwareText, firmwareLength, firmware, BoundedLength(firmware, kVersionTextSize));
    if (biosText) CopyTerminated(biosText, biosLength, bios, BoundedLength(bios, kVersionTextSize));
    return status::kOk;
}

Status ConfigRegistry::GetAdapterArrayCounts(uint32_t adapterIndex, uint32_t* counts)
{
    AdapterLock guard(locks_, adapterIndex);
    ArrayConfig* config = nullptr;
    Status result = GetArrayConfig(adapterIndex, &config);
    if (result != status::kOk) return result;
    // The caller's array needs two places. With null the call still links and opens the adapter
    // and returns that status.
    if (counts) {
        counts[0] = config->LogicalDriveCount();
        counts[1] = config->MemorySizeMB();
    }
    return status::kOk;
}

} // namespace veldrane
