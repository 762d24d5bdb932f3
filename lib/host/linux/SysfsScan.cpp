/*
 * Turns the sysfs tree into a snapshot of SCSI ports, their units and the disks among them.
 * ReadSysfs first collects the hosts by number, then attaches each addressable device to its host,
 * and last flattens both into numbered lists. That order is needed because disks are stored as
 * indexes into ports and units, which must be final by then. The local helpers turn a missing
 * folder or attribute into an empty result, so one unreadable entry does not stop the scan.
 * FolderNames and ReadSmallFile report such failures to their callers instead.
 */
#include "host/linux/SysfsScan.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrane::linux_host {

namespace {

// Longer content is cut at this size, not refused.
constexpr std::size_t kAttributeLimit = 4096;
// Channels, targets and luns the host's request blocks can name: one byte each.
constexpr uint64_t kLargestAddress = 0xFF;

std::vector<std::string> DirectoryNames(const std::string& path)
{
    return FolderNames(path).value_or(std::vector<std::string>{});
}

// Uses lstat, so a link counts as present even when its target cannot be reached.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// An unreadable attribute and an empty one look the same to the caller.
std::string Attribute(const std::string& path)
{
    std::string content;
    return ReadSmallFile(path, kAttributeLimit, &content) ? content : std::string();
}

// The one plain node name listed in a device's folder (scsi_generic/, block/).
std::string NodeIn(const std::string& folder)
{
    // The names come sorted, so the choice is the same on each scan if several would fit.
    for (const std::string& name : DirectoryNames(folder)) {
        if (IsPlainNodeName(name)) return name;
    }
    return {};
}

ScsiUnit ReadUnit(const std::string& folder, const DeviceAddress& address)
{
    ScsiUnit unit;
    unit.address = address;
    std::string inquiry;
    // The data is binary, zero bytes included, and at most 5 + 255 = 260 bytes are kept. If the
    // read fails, inquiry stays empty and the unit is still listed.
    if (ReadSmallFile(folder + "/inquiry", kMaxInquiryLength, &inquiry)) {
        unit.inquiry.assign(inquiry.begin(), inquiry.end());
    }
    unit.claimed = Exists(folder + "/driver");
    unit.genericNode = NodeIn(folder + "/scsi_generic");
    unit.blockDevice = NodeIn(folder + "/block");
    if (!unit.blockDevice.empty()) {
        const std::string block = folder + "/block/" + unit.blockDevice;
        unit.sectors = ParseUnsigned(Attribute(block + "/size")).value_or(0);
        unit.removable = ParseUnsigned(Attribute(block + "/removable"), 1).value_or(0) == 1;
    }
    return unit;
}

// The host number is not tested, because ports are addressed by their place in the snapshot and
// not by the kernel's number.
bool Addressable(const DeviceAddress& address)
{
    return address.channel <= kLargestAddress && address.target <= kLargestAddress && address.lun <= kLargestAddress;
}

} // namespace

std::optional<std::vector<std::string>> FolderNames(const std::string& path)
{
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    // readdir promises no order. This one is by text, so "host10" comes before "host2"; ReadSysfs
    // restores number order through its map.
    std::sort(names.begin(), names.end());
    return names;
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::string* content)
{
    content->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string data(limit, '\0');
    std::size_t total = 0;
    bool ok = true;
    // One read may return only part of the file, so reading goes on until end of file or the
    // limit. An error midway discards what was already read.
    while (total < limit) {
        const ssize_t got = ::read(fd, data.data() + total, limit - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (!ok) return false;
    data.resize(total);
    *content = std::move(data);
    return true;
}

SysfsSnapshot ReadSysfs(const std::string& sysfsRoot)
{
    // Ordered by host number, which closes gaps: hosts 0, 2 and 5 become ports 0, 1 and 2.
    std::map<uint32_t, ScsiPort> hosts;
    const std::string hostClass = sysfsRoot + "/class/scsi_host";
    for (const std::string& name : DirectoryNames(hostClass)) {
        std::optional<uint32_t> number = ParseHostName(name);
        if (!number) continue;
        ScsiPort& port = hosts[*number];
        port.hostNumber = *number;
        port.driver = AttributeLine(Attribute(hostClass + "/" + name + "/proc_name"), 64);
        port.initiatorId = ParseSigned(Attribute(hostClass + "/" + name + "/this_id")).value_or(-1);
    }

    const std::string devices = sysfsRoot + "/bus/scsi/devices";
    for (const std::string& name : DirectoryNames(devices)) {
        std::optional<DeviceAddress> address = ParseDeviceName(name);
        if (!address || !Addressable(*address)) continue;
        auto host = hosts.find(address->host);
        // A device whose host was not listed above has no port to belong to and is left out.
        if (host == hosts.end()) continue;
        host->second.units.push_back(ReadUnit(devices + "/" + name, *address));
    }

    SysfsSnapshot snapshot;
    for (auto& [number, port] : hosts) {
        std::sort(port.units.begin(), port.units.end(),
                  [](const ScsiUnit& a, const ScsiUnit& b) { return a.address < b.address; });
        // Channels count from 0, so a highest channel of 2 gives 3 buses; a port without units
        // keeps the default of 1.
        for (const ScsiUnit& unit : port.units) port.busCount = std::max(port.busCount, unit.address.channel + 1);
        snapshot.ports.push_back(std::move(port));
    }
    for (std::size_t p = 0; p < snapshot.ports.size(); ++p) {
        for (std::size_t u = 0; u < snapshot.ports[p].units.size(); ++u) {
            // If only units 0 and 2 of port 0 have block devices, they become disks 0 and 1, and
            // the first one on port 1 becomes disk 2.
            if (!snapshot.ports[p].units[u].blockDevice.empty()) snapshot.disks.push_back(DiskRef{p, u});
        }
    }
    return snapshot;
}

} // namespace veldrane::linux_host
