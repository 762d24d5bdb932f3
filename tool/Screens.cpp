/*
 * Prints the adapter, device and logical drive tables as fixed-width text. Adapters and devices
 * come from the loaded inventory, while each logical drive is queried from the library as its row
 * is printed. Codes pass through the name lookups, and fixed-width record fields through
 * FieldText, because such a field may fill its whole width without a terminating zero.
 */
#include "tool/Screens.h"

#include "tool/Names.h"
#include "tool/Text.h"

#include <cstdint>
#include <string>

namespace ombrelix {

namespace {

// 512-byte blocks to megabytes.
constexpr unsigned kBlocksPerMegabyteShift = 11;

} // namespace

void ShowAdapters(const Inventory& inventory, ConsoleWriter& console)
{
    console.WriteChar('\n');
    console.WriteLine("The following storage adapters were detected on this system:");
    console.WriteLine("  PORT CLASS  ---NAME--- ---PRODUCT---");
    for (std::uint32_t i = 0; i < inventory.adapterCount; ++i) {
        const AdapterInfo& adapter = inventory.adapters[i];
        console.WriteFormatted("   %d - %5.5s  %-10.10s %-13.13s\n", static_cast<int>(adapter.adapterIndex),
                               AdapterClassName(adapter.adapterClass), FieldText(adapter.driverName).c_str(),
                               FieldText(adapter.adapterName).c_str());
    }
}

// Relies on the upgrade list having an entry for each device, since both lists are read with the
// same index.
void ShowDevices(const Inventory& inventory, ConsoleWriter& console)
{
    console.WriteLine("\nThe following storage devices were detected on this system:");
    console.WriteLine("#    A C ID -CLASS- MFG- ---PRODUCT ID--- -MB-- SERIAL NO--- F/W- UPGRADE INFO");
    for (std::uint32_t i = 0; i < inventory.deviceCount; ++i) {
        const DeviceRecord& device = inventory.devices[i];
        // The number shown is the index plus one, and UpdateDisk subtracts that one again, so the
        // two must change together. Widths pad short texts and precisions cut long ones, which
        // keeps the columns under their headings.
        console.WriteFormatted("%-2d - %d %d %2d %-7.7s %-4.4s %-16.16s %5.5u %-12.12s %-4.4s %s\n",
                               static_cast<int>(i + 1), device.adapter, device.channel, device.target,
                               DeviceTypeName(device.deviceType).c_str(), FieldText(device.inquiryId).c_str(),
                               ProductText(device).c_str(), static_cast<unsigned>(device.sizeMB),
                               FieldText(device.serialNumber).c_str(), FieldText(device.revision).c_str(),
                               UpgradeStateText(inventory.upgrades[i].state));
    }
}

void ShowLogicalDrives(const LibraryCalls& library, ConsoleWriter& console)
{
    std::uint32_t count = 0;
    // Counting comes before the headings so that a failed count prints nothing; a count of zero
    // still prints them.
    if (library.countLogicalDrives(&count) != 0) return;
    console.WriteLine("\nThe following logical drives were detected on this system:");
    console.WriteLine("A C T  RAID INFO   -MB--   PHYSICAL DISKS");
    for (std::uint32_t i = 0; i < count; ++i) {
        // A fresh zeroed record per drive keeps values of the previous row out of this one.
        LogicalDriveInfo info{};
        if (library.getLogDriveInfo(i, &info) != 0) return;
        // The shift divides by 2048: a drive of 4194304 blocks shows as 2048 megabytes.
        console.WriteFormatted("%d %d %d  %2.2s/%8s %5.5d -", info.adapter, info.channel, info.target,
                               RaidLevelText(info.raidLevel).c_str(),
                               DriveStateName(static_cast<std::int32_t>(info.state)),
                               static_cast<int>(info.sizeBlocks >> kBlocksPerMegabyteShift));
        for (std::uint32_t k = 0; k < ListedMembers(info); ++k) {
            console.WriteFormatted(" [%d:%d]", info.members[k].channel, info.members[k].target);
        }
        console.WriteChar('\n');
    }
}

} // namespace ombrelix
