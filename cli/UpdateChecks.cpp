/*
 * Decides whether a disk may take an image now and which revisions are involved. CheckDisk looks
 * at the device type, then at logical drive membership, then at uses on a Linux host, and returns
 * the first refusal; CheckRevisions fills in the revisions and refuses an update that would change
 * nothing. An empty result means the update may go on. Both take an index from FindDevice and do
 * not check its range. The force option is read in CheckRevisions alone, so it does not lift a
 * refusal of CheckDisk.
 */
#include "cli/UpdateChecks.h"

#include "cli/DeviceText.h"
#include "cli/Session.h"
#include "tool/Eligibility.h"
#include "tool/Names.h"
#include "tool/Text.h"

#if defined(__linux__)
#include "host/linux/LinuxHost.h"
#endif

namespace veldrane::cli {

namespace {

constexpr std::uint8_t kDiskType = 0;

Refusal MemberRefusal(const Machine& machine, const DeviceRecord& device, const LogicalDriveInfo& drive)
{
    const AdapterInfo* adapter = ombrelix::AdapterOf(machine.inventory, device);
    // An adapter missing from the inventory is looked up as class 0; the tool name "NONE" leaves
    // the "with ..." part out of the message.
    const char* tool = ombrelix::ArrayToolName(adapter != nullptr ? adapter->adapterClass : 0u);
    std::string message = "disk " + AddressText(AddressOf(device)) + " is a member of logical drive " +
                          AddressText({drive.target, drive.channel, drive.adapter}) + " (RAID " +
                          ombrelix::RaidLevelText(drive.raidLevel) + ", " +
                          ombrelix::DriveStateName(static_cast<std::int32_t>(drive.state)) +
                          "): take the logical drive offline";
    if (std::string(tool) != "NONE") message += std::string(" with ") + tool;
    message += ", or the disk out of it, and run the update again";
    return {"logical_drive_member", message};
}

// On the Linux machine this runs on: a disk that holds a mounted file system,
// active swap, or a RAID or device-mapper device built on it. Simulated
// machines and Windows leave this to the administrator.
std::optional<Refusal> InUse(const DeviceRecord& device)
{
#if defined(__linux__)
    // The cast needs the host itself, which is why the unwrapped one is asked: a wrapper around a
    // LinuxHost would not pass as one. Any other host gives null, and no use is reported.
    const auto* host = dynamic_cast<const LinuxHost*>(&ChosenHost());
    if (host == nullptr) return std::nullopt;
    const std::vector<linux_host::DiskUse> uses = host->UsesOf(device.adapter, device.channel, device.target);
    if (uses.empty()) return std::nullopt;
    Refusal refusal{"in_use", "disk " + AddressText(AddressOf(device)) + " is in use: "};
    // Each use is kept twice, as an entry for the document and joined into the message: uses A and
    // B read "is in use: A; B".
    for (std::size_t i = 0; i < uses.size(); ++i) {
        refusal.uses.push_back(linux_host::DiskUseText(uses[i]));
        refusal.message += (i == 0 ? "" : "; ") + refusal.uses.back();
    }
    refusal.message += ". Unmount it, stop its swap, or take it out of its RAID or device-mapper volume, and run "
                       "the update again";
    return refusal;
#else
    static_cast<void>(device); // only the Linux host knows a disk's uses
    return std::nullopt;
#endif
}

} // namespace

std::optional<Refusal> CheckDisk(const Machine& machine, std::uint32_t index)
{
    const DeviceRecord& device = machine.inventory.devices[index];
    const std::string address = AddressText(AddressOf(device));
    if (device.deviceType != kDiskType) {
        return Refusal{"not_a_disk", address + " is a " + ombrelix::DeviceTypeName(device.deviceType) +
                                         " device, not a disk: only disks take firmware here"};
    }
    LogicalDriveInfo drive{};
    // The membership test gets the call table, not the list in machine.logicalDrives, and fills
    // drive for the message. It runs before InUse, so a member that is also in use is refused as a
    // member.
    if (ombrelix::HoldingLogicalDrive(device, LibraryCallsTable(), drive)) return MemberRefusal(machine, device, drive);
    return InUse(device);
}

std::optional<Refusal> CheckRevisions(const Arguments& arguments, const Machine& machine, std::uint32_t index,
                                      Revisions& revisions)
{
    const DeviceRecord& device = machine.inventory.devices[index];
    const std::string address = AddressText(AddressOf(device));
    // Filled before any refusal, because RunUpdate writes it to the document even when the update
    // is refused.
    revisions.running = RevisionOf(device);
    const char* const forceHint = "; --force sends the image anyway";
    // A revision given by the user wins, and the catalog is then not consulted: with 0005 given
    // and 0004 running, the update goes on even if the catalog calls the disk up to date.
    if (arguments.revision) {
        revisions.carried = *arguments.revision;
    } else if (machine.catalogRead) {
        const ombrelix::UpgradeRecord& upgrade = machine.inventory.upgrades[index];
        if (upgrade.state == ombrelix::kUpdateAvailable) {
            revisions.carried = ombrelix::FieldText(upgrade.proposedRevision);
        } else if (!arguments.force) {
            const std::string what =
                upgrade.state == ombrelix::kUpToDate
                    ? "the catalog says " + address + " is up to date at revision " + revisions.running
                    : "the catalog has no update for " + address + " (" + VendorOf(device) + " " + ProductOf(device) +
                          ", revision " + revisions.running + ")";
            return Refusal{"no_update", what + forceHint};
        }
    }
    // Applies to a revision from either source: 0004 carried and 0004 running is refused unless
    // forced. An unknown carried revision has nothing to compare and passes.
    if (revisions.carried && SameRevision(*revisions.carried, revisions.running) && !arguments.force) {
        return Refusal{"no_update", address + " already runs revision " + revisions.running + forceHint};
    }
    return std::nullopt;
}

} // namespace veldrane::cli
