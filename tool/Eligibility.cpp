/*
 * Compares the devices with the catalog and decides whether a chosen disk may be updated.
 * MatchCatalog writes one upgrade record per device, at the same index, and has to run before
 * CheckEligibility, which reads that state. CheckEligibility tests range, available update,
 * adapter class and use in this order and prints only the first refusal. Whether a disk belongs to
 * a logical drive is asked of the library at the time of the check, not taken from the inventory.
 */
#include "tool/Eligibility.h"

#include "tool/Names.h"
#include "tool/Text.h"

#include <cstring>
#include <string>

namespace ombrelix {

namespace {

// Whether text starts with prefix, letters compared without regard to case.
// An empty prefix fits every text.
bool StartsWith(const std::string& text, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    // Keeps the loop inside text: a prefix longer than the text cannot fit.
    if (length > text.size()) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (LowerCase(text[i]) != LowerCase(prefix[i])) return false;
    }
    return true;
}

// Walks the catalog in file order until an entry decides, so the order of the records matters when
// several fit the device.
void Match(const DeviceRecord& device, const Catalog& catalog, UpgradeRecord& upgrade)
{
    const std::string inquiry = FieldText(device.inquiryId);
    const std::string product = ProductText(device);
    const std::string revision = FieldText(device.revision);
    for (std::uint32_t e = 0; e < catalog.count; ++e) {
        const CatalogEntry& entry = catalog.entries[e];
        const bool fits = StartsWith(inquiry, entry.vendor) && StartsWith(product, entry.product);
        // The current revision is tested before the new one. With current "A1" and new "A2", a
        // device at "A1B" gets the update and one at "A2B" is up to date.
        if (fits && StartsWith(revision, entry.currentRevision)) {
            upgrade.state = kUpdateAvailable;
            CopyToSlot(upgrade.imageFile, entry.imageFile, std::strlen(entry.imageFile));
            CopyToSlot(upgrade.proposedRevision, entry.newRevision, std::strlen(entry.newRevision));
            return;
        }
        if (fits && StartsWith(revision, entry.newRevision)) {
            upgrade.state = kUpToDate;
            return;
        }
        // Only provisional: a later entry can still decide otherwise, and the state stands if none
        // does.
        upgrade.state = kNoUpdate;
    }
}

bool HoldsMemberState(const DeviceRecord& device)
{
    return device.memberState == LOGICAL_DRIVE_ONLINE || device.memberState == LOGICAL_DRIVE_DEGRADED ||
           device.memberState == LOGICAL_DRIVE_REBUILD;
}

} // namespace

void MatchCatalog(Inventory& inventory)
{
    for (std::uint32_t i = 0; i < inventory.deviceCount; ++i) {
        Match(inventory.devices[i], inventory.catalog, inventory.upgrades[i]);
    }
}

Eligibility CheckEligibility(const Inventory& inventory, const LibraryCalls& library, ConsoleWriter& console,
                             std::int32_t diskNumber, bool fiberOnly)
{
    // The test for less than 1 comes first, so the cast sees positive numbers only. Without
    // devices every number is refused.
    if (diskNumber < 1 || static_cast<std::uint32_t>(diskNumber) > inventory.deviceCount) {
        console.WriteFormatted("Disk number out of range. Valid disk number is 1 to %d \n",
                               static_cast<int>(inventory.deviceCount));
        return kOutOfRange;
    }
    const std::uint32_t index = static_cast<std::uint32_t>(diskNumber) - 1;
    if (inventory.upgrades[index].state != kUpdateAvailable) {
        console.WriteText("\nFirmware update is not available for this disk\n");
        return kNoUpdateAvailable;
    }
    const DeviceRecord& device = inventory.devices[index];
    const AdapterInfo* adapter = AdapterOf(inventory, device);
    // A device whose adapter is not in the list counts as unknown class, which fiberOnly refuses.
    const std::uint32_t adapterClass =
        adapter != nullptr ? adapter->adapterClass : std::uint32_t{ADAPTER_CLASS_UNKNOWN};
    if (fiberOnly && adapterClass != ADAPTER_CLASS_FIBER) {
        console.WriteText("\nFirmware update on this adapter is not supported\n");
        return kAdapterNotAllowed;
    }
    // Either sign is enough: the state in the device's own record, or a logical drive that lists
    // it. The library is asked only when the state does not settle it.
    if (HoldsMemberState(device) || IsLogicalDriveMember(inventory, library, index)) {
        console.WriteText("\nThis disk is in use - it's state is either online, degraded or rebuild.\n");
        console.WriteFormatted("Please use the %s tool to take the logical drive offline.\n",
                               ArrayToolName(adapterClass));
        console.WriteText("Then, restart this tool to update the firmware.\n");
        return kInUse;
    }
    console.WriteText("\nDrive state is OK for downloading firmware image\n");
    return kEligible;
}

bool IsLogicalDriveMember(const Inventory& inventory, const LibraryCalls& library, std::uint32_t deviceIndex)
{
    LogicalDriveInfo info{};
    return HoldingLogicalDrive(inventory.devices[deviceIndex], library, info);
}

bool HoldingLogicalDrive(const DeviceRecord& device, const LibraryCalls& library, LogicalDriveInfo& holder)
{
    std::uint32_t count = 0;
    // A failed count is treated as no logical drives, so the device is then reported as not held.
    if (library.countLogicalDrives(&count) != 0) count = 0;
    for (std::uint32_t j = 0; j < count; ++j) {
        LogicalDriveInfo info{};
        if (library.getLogDriveInfo(j, &info) != 0) continue;
        // Channel and target identify a disk only within one adapter, so drives of other adapters
        // are left out first.
        if (info.adapter != device.adapter) continue;
        for (std::uint32_t k = 0; k < ListedMembers(info); ++k) {
            if (info.members[k].channel == device.channel && info.members[k].target == device.target) {
                // The caller's record is written only on a match and is otherwise left as it was.
                holder = info;
                return true;
            }
        }
    }
    return false;
}

} // namespace ombrelix
