/*
 * Builds the listing once as a JSON document and draws the text tables from that same document, so
 * both forms tell the same. RunList loads the machine, then the catalog if one is named, turns
 * each record into JSON and hands the finished document to ListText. The keys and value types set
 * by the Json functions are therefore also the input of the tables: renaming a key, or making a
 * number null, breaks the text as well as the schema. The update columns depend on the catalog
 * having been read.
 */
#include "cli/ListCommand.h"

#include "cli/DeviceText.h"
#include "cli/Machine.h"
#include "cli/Session.h"
#include "tool/Eligibility.h"
#include "tool/Names.h"
#include "tool/Text.h"

#include <cstdarg>
#include <cstdio>

namespace veldrane::cli {

namespace {

using ombrelix::FieldText;

// The document's names of the tool's upgrade states.
const char* UpgradeStateName(std::uint32_t state)
{
    // Indexed by the state number, so the order must follow the tool's states: 2 gives
    // "update_available". A number past the end is told as "not_compared".
    static const char* const kNames[] = {"not_compared", "none", "update_available", "updated", "up_to_date", "failed"};
    return state < std::size(kNames) ? kNames[state] : "not_compared";
}

constexpr std::uint32_t kNoRaidLevel = 100;

// A field of a packed record, copied: JSON values are built from references,
// and a packed field may sit where no reference may point.
std::uint32_t Value(std::uint32_t field) { return field; }

// Level 0 is a real RAID level and stays 0; only 100 and above become null, which the table shows
// as a dash.
Json RaidLevelJson(std::uint32_t level) { return level < kNoRaidLevel ? Json(level) : Json(nullptr); }

// The number is the adapter's position in the inventory, given by the caller. Text fields are
// trimmed of their padding here, so the table can use them as they are.
Json AdapterJson(const AdapterInfo& adapter, std::uint32_t number)
{
    return {{"adapter", number},
            {"class", ombrelix::AdapterClassName(adapter.adapterClass)},
            {"class_code", Value(adapter.adapterClass)},
            {"driver", Trimmed(FieldText(adapter.driverName))},
            {"vendor", Trimmed(FieldText(adapter.vendorName))},
            {"name", Trimmed(FieldText(adapter.adapterName))},
            {"bus_count", Value(adapter.busCount)},
            {"initiator_id", Value(adapter.initiatorId)},
            {"driver_version", Trimmed(FieldText(adapter.driverVersion))},
            {"firmware_version", Trimmed(FieldText(adapter.firmwareVersion))},
            {"memory_mb", Value(adapter.memorySizeMB)}};
}

Json LogicalDriveJson(const LogicalDriveInfo& drive)
{
    Json members = Json::array();
    // ListedMembers sets the bound; entries of the members array beyond it are not read.
    for (std::uint32_t k = 0; k < ombrelix::ListedMembers(drive); ++k) {
        // The braces fill the address as target, channel, adapter, the reverse of the printed
        // A:C:T. A member has no adapter of its own here and takes that of the logical drive.
        members.push_back(AddressJson({drive.members[k].target, drive.members[k].channel, drive.adapter}));
    }
    // Shifting by 11 divides by 2048, the number of 512-byte blocks in a megabyte: 4194304 blocks
    // give 2048 MB.
    return {{"address", AddressJson({drive.target, drive.channel, drive.adapter})},
            {"raid_level", RaidLevelJson(drive.raidLevel)},
            {"state", ombrelix::DriveStateName(static_cast<std::int32_t>(drive.state))},
            {"state_code", Value(drive.state)},
            {"size_blocks", Value(drive.sizeBlocks)},
            {"size_mb", drive.sizeBlocks >> 11},
            {"members", members}};
}

Json UpdateJson(const ombrelix::UpgradeRecord& upgrade)
{
    // The proposed revision and image are given only for an available update; in every other state
    // they are null, whatever the record holds.
    const bool available = upgrade.state == ombrelix::kUpdateAvailable;
    return {{"state", UpgradeStateName(upgrade.state)},
            {"text", ombrelix::UpgradeStateText(upgrade.state)},
            {"proposed_revision", available ? Json(FieldText(upgrade.proposedRevision)) : Json(nullptr)},
            {"image", available ? Json(FieldText(upgrade.imageFile)) : Json(nullptr)}};
}

Json DeviceJson(const Machine& machine, std::uint32_t index)
{
    const DeviceRecord& device = machine.inventory.devices[index];
    // Filled by the lookup and read only when that returns true; otherwise member_of is null.
    LogicalDriveInfo holder{};
    const bool member = ombrelix::HoldingLogicalDrive(device, LibraryCallsTable(), holder);
    Json json = {{"address", AddressJson(AddressOf(device))},
                 {"type", ombrelix::DeviceTypeName(device.deviceType)},
                 {"type_code", device.deviceType},
                 {"vendor", VendorOf(device)},
                 {"product", ProductOf(device)},
                 {"revision", RevisionOf(device)},
                 {"serial", SerialOf(device)},
                 {"size_mb", Value(device.sizeMB)},
                 {"volume_mask", Value(device.volumeMask)},
                 {"raid_level", RaidLevelJson(device.raidLevel)},
                 {"member_state", ombrelix::DriveStateName(static_cast<std::int32_t>(device.memberState))},
                 {"member_state_code", Value(device.memberState)},
                 {"member_of", member ? AddressJson({holder.target, holder.channel, holder.adapter}) : Json(nullptr)}};
    // Devices and upgrades are parallel arrays, so one index serves both. Without a catalog the
    // key is absent rather than null.
    if (machine.catalogRead) json["update"] = UpdateJson(machine.inventory.upgrades[index]);
    return json;
}

// Lets the compiler check the arguments against the format as it does for printf. The attribute
// stands on a separate declaration because GCC does not take it on a definition.
std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...)
{
    // A longer result is cut to 511 characters, its newline included.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// Reads back the keys of an address object, in the same target, channel, adapter order.
std::string AddressCell(const Json& address)
{
    return AddressText({address["target"].get<std::uint8_t>(), address["channel"].get<std::uint8_t>(),
                        address["adapter"].get<std::uint8_t>()});
}

// Strings are taken out directly because dump() would put quotes around them. Null gives "-", and
// the number 5 gives "5".
std::string TextOf(const Json& value)
{
    return value.is_null() ? "-" : value.is_string() ? value.get<std::string>() : value.dump();
}

// Columns are padded to their width; the last one of a line is not.
std::string WithoutTrailingBlanks(const std::string& text)
{
    // Blanks are dropped only when a newline arrives, so "  A  \n" becomes "  A\n" and the indent
    // stays. An empty column at the end of a row leaves no padding behind.
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            while (!result.empty() && result.back() == ' ') result.pop_back();
        }
        result += c;
    }
    return result;
}

// Expects the complete document; withCatalog must be true only if each device has its "update"
// object.
std::string ListText(const Json& document, bool withCatalog)
{
    std::string text = "Adapters\n";
    // Heading and rows have separate format strings with the same column widths; change them
    // together, here and in the tables below.
    text += Line("  %-3s %-6s %-10s %-16s %5s %9s\n", "#", "CLASS", "DRIVER", "NAME", "BUSES", "INITIATOR");
    for (const Json& a : document["adapters"]) {
        text += Line("  %-3u %-6s %-10s %-16s %5u %9u\n", a["adapter"].get<unsigned>(),
                     a["class"].get<std::string>().c_str(), a["driver"].get<std::string>().c_str(),
                     a["name"].get<std::string>().c_str(), a["bus_count"].get<unsigned>(),
                     a["initiator_id"].get<unsigned>());
    }
    text += "\nDevices\n";
    // Has no newline yet, because the catalog columns may follow on the same line. The device rows
    // are put together the same way.
    text += Line("  %-9s %-7s %-8s %-16s %-4s %-20s %7s %-9s", "ADDRESS", "TYPE", "VENDOR", "PRODUCT", "REV", "SERIAL",
                 "SIZE MB", "MEMBER OF");
    text += withCatalog ? Line(" %-19s %-4s %s\n", "UPDATE", "NEW", "IMAGE") : "\n";
    for (const Json& d : document["devices"]) {
        // The c_str() pointers belong to temporary strings that live until this whole statement
        // ends, so Line has to be called inside it. An empty serial is made null just for the
        // dash; the JSON keeps the empty string.
        text +=
            Line("  %-9s %-7s %-8s %-16s %-4s %-20s %7u %-9s", AddressCell(d["address"]).c_str(),
                 d["type"].get<std::string>().c_str(), d["vendor"].get<std::string>().c_str(),
                 d["product"].get<std::string>().c_str(), d["revision"].get<std::string>().c_str(),
                 TextOf(d["serial"].get<std::string>().empty() ? Json(nullptr) : d["serial"]).c_str(),
                 d["size_mb"].get<unsigned>(), d["member_of"].is_null() ? "-" : AddressCell(d["member_of"]).c_str());
        // The key must exist before it is read: the document is const here, so a lookup cannot add
        // a missing one.
        if (withCatalog) {
            const Json& u = d["update"];
            text += Line(" %-19s %-4s %s\n", u["text"].get<std::string>().c_str(),
                         TextOf(u["proposed_revision"]).c_str(), TextOf(u["image"]).c_str());
        } else {
            text += "\n";
        }
    }
    text += "\nLogical drives\n";
    text += Line("  %-9s %-4s %-8s %7s  %s\n", "ADDRESS", "RAID", "STATE", "SIZE MB", "MEMBERS");
    for (const Json& l : document["logical_drives"]) {
        std::string members;
        for (const Json& m : l["members"]) {
            // Puts a blank between members but not before the first.
            if (!members.empty()) members += ' ';
            members += AddressCell(m);
        }
        text += Line("  %-9s %-4s %-8s %7u  %s\n", AddressCell(l["address"]).c_str(), TextOf(l["raid_level"]).c_str(),
                     l["state"].get<std::string>().c_str(), l["size_mb"].get<unsigned>(), members.c_str());
    }
    return WithoutTrailingBlanks(text);
}

} // namespace

ExitStatus RunList(const Arguments& arguments, Report& report)
{
    Machine machine;
    if (!LoadMachine(machine, report)) return kExitLibraryError;
    // Comes after the machine is loaded, since the catalog is matched against its devices. A
    // failure here exits with 7, a failed inventory with 1.
    if (!arguments.catalog.empty() && !LoadCatalogOf(machine, arguments.catalog, report)) return kExitFileError;

    Json& document = report.Document();
    if (machine.catalogRead) document["catalog"] = arguments.catalog;
    Json adapters = Json::array();
    for (std::uint32_t i = 0; i < machine.inventory.adapterCount; ++i) {
        adapters.push_back(AdapterJson(machine.inventory.adapters[i], i));
    }
    Json devices = Json::array();
    for (std::uint32_t i = 0; i < machine.inventory.deviceCount; ++i) devices.push_back(DeviceJson(machine, i));
    Json drives = Json::array();
    for (const LogicalDriveInfo& drive : machine.logicalDrives) drives.push_back(LogicalDriveJson(drive));
    // The arrays go into the document before ListText runs, because it reads them from there; the
    // local ones are moved from and must not be used again.
    document["adapters"] = std::move(adapters);
    document["devices"] = std::move(devices);
    document["logical_drives"] = std::move(drives);
    report.Text(ListText(document, machine.catalogRead));
    return report.Finish(kExitSuccess);
}

} // namespace veldrane::cli
