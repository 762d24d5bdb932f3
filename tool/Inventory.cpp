/*
 * Loads the adapters and devices the library reports into the inventory and offers small lookups
 * on them. LoadInventory drops the old lists, asks for the counts, allocates zero-filled lists of
 * that size and then fills them. Neither it nor FreeInventory touches the catalog.
 */
#include "tool/Inventory.h"

#include "tool/Text.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>

namespace ombrelix {

namespace {

constexpr std::uint32_t kAdapterInfoLevel = 2;

// count zero-filled records, or null when they cannot be had.
template <typename T>
std::unique_ptr<T[]> ZeroedList(std::uint32_t count)
{
    // Dividing avoids the overflow that multiplying count by the record size could have.
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

} // namespace

StatusCode LoadInventory(Inventory& inventory, const LibraryCalls& library, ConsoleWriter& console)
{
    FreeInventory(inventory);
    std::uint32_t adapterCount = 0;
    std::uint32_t deviceCount = 0;
    const StatusCode counted = library.countAllUnits(&adapterCount, &deviceCount);
    if (counted != 0) return counted;

    inventory.adapters = ZeroedList<AdapterInfo>(adapterCount);
    if (!inventory.adapters) return kNoMemoryForList;
    // Each count is set only once its lists exist, so after a failed allocation no count covers a
    // missing list.
    inventory.adapterCount = adapterCount;
    inventory.devices = ZeroedList<DeviceRecord>(deviceCount);
    if (!inventory.devices) return kNoMemoryForList;
    inventory.upgrades = ZeroedList<UpgradeRecord>(deviceCount);
    if (!inventory.upgrades) return kNoMemoryForList;
    inventory.deviceCount = deviceCount;

    for (std::uint32_t i = 0; i < adapterCount; ++i) {
        const StatusCode status = library.getAdapterInfo(i, kAdapterInfoLevel, &inventory.adapters[i]);
        // A failed adapter does not stop the load; its record keeps its place, so adapter numbers
        // still work as indexes.
        if (status != 0) console.WriteFormatted("(!%d) ", static_cast<int>(status));
    }
    return library.getAllDrives(inventory.devices.get(), deviceCount);
}

void FreeInventory(Inventory& inventory)
{
    inventory.adapters.reset();
    inventory.adapterCount = 0;
    inventory.devices.reset();
    inventory.upgrades.reset();
    inventory.deviceCount = 0;
}

std::string ProductText(const DeviceRecord& device)
{
    constexpr std::size_t kProductOffset = 8;
    const std::string inquiry = FieldText(device.inquiryId);
    // "ACME    DISK9" gives "DISK9"; a text of 8 characters or fewer gives an empty product.
    return inquiry.size() > kProductOffset ? inquiry.substr(kProductOffset) : std::string();
}

std::uint32_t ListedMembers(const LogicalDriveInfo& info)
{
    // Caps the reported count at the array's size, so loops over the members stay inside it.
    return info.memberCount < std::size(info.members) ? info.memberCount
                                                      : static_cast<std::uint32_t>(std::size(info.members));
}

const AdapterInfo* AdapterOf(const Inventory& inventory, const DeviceRecord& device)
{
    return device.adapter < inventory.adapterCount ? &inventory.adapters[device.adapter] : nullptr;
}

} // namespace ombrelix
