/*
 * Fills a Machine in two steps and looks devices up in it by address. LoadMachine asks the library
 * through the call table, so StartLibrary must have run; LoadCatalogOf matches against the devices
 * already in the inventory, so it comes second. Both report their own failure through
 * Report::Fail, and the caller just returns the matching exit status.
 */
#include "cli/Machine.h"

#include "cli/Session.h"
#include "tool/Catalog.h"
#include "tool/ConsoleWriter.h"
#include "tool/Eligibility.h"

#include <cstring>

namespace veldrane::cli {

bool LoadMachine(Machine& machine, Report& report)
{
    // An adapter whose details cannot be read is noted on standard error as
    // the tool notes it, and listed with what is known.
    ombrelix::ConsoleWriter errors(report.Io().err);
    const ombrelix::LibraryCalls& calls = LibraryCallsTable();
    const StatusCode status = ombrelix::LoadInventory(machine.inventory, calls, errors);
    if (status != 0) {
        report.Fail(kExitLibraryError, "inventory",
                    "the library cannot list the machine's devices: status " + StatusText(status) +
                        (status == 5 ? "; run as root, or as a user who may open the SCSI generic devices" : ""));
        return false;
    }
    uint32_t count = 0;
    // A failed count is taken as no logical drives, and a failed read below keeps those read so
    // far; LoadMachine still returns true.
    if (calls.countLogicalDrives(&count) != 0) count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        LogicalDriveInfo info{};
        if (calls.getLogDriveInfo(i, &info) != 0) break;
        machine.logicalDrives.push_back(info);
    }
    return true;
}

bool LoadCatalogOf(Machine& machine, const std::string& path, Report& report)
{
    const StatusCode status = ombrelix::LoadCatalogFile(path.c_str(), machine.inventory.catalog);
    if (status != 0) {
        report.Fail(kExitFileError, "catalog_unreadable",
                    "cannot read catalog '" + path + "': " + FileErrorText(status));
        return false;
    }
    if (machine.inventory.catalog.count == 0) {
        report.Fail(kExitFileError, "catalog_malformed",
                    "catalog '" + path +
                        "' holds no record: a record is a line that starts with a digit, its fields split by "
                        "commas (vendor, product, revision replaced, revision carried, image file)");
        return false;
    }
    ombrelix::MatchCatalog(machine.inventory);
    // Set after matching, because CheckRevisions takes this flag as leave to read
    // inventory.upgrades.
    machine.catalogRead = true;
    return true;
}

std::optional<std::uint32_t> FindDevice(const Machine& machine, const MemberAddress& address)
{
    // The index found here also serves inventory.upgrades, which runs parallel to devices.
    for (std::uint32_t i = 0; i < machine.inventory.deviceCount; ++i) {
        const DeviceRecord& device = machine.inventory.devices[i];
        if (device.adapter == address.adapter && device.channel == address.channel && device.target == address.target) {
            return i;
        }
    }
    return std::nullopt;
}

// The fields go in as target, channel, adapter, the reverse of the printed order: target 3,
// channel 0, adapter 1 reads "1:0:3" in AddressText.
MemberAddress AddressOf(const DeviceRecord& device) { return {device.target, device.channel, device.adapter}; }

std::string FileErrorText(StatusCode error)
{
    return std::string(std::strerror(static_cast<int>(error))) + " (" + std::to_string(error) + ")";
}

} // namespace veldrane::cli
