/*
 * Presents a Linux machine as a Windows host. The constructor reads sysfs once and derives
 * everything else from that snapshot: the inquiry caches, the registry and the driver files. Ports
 * are numbered by their position in the snapshot, and caches and registry keys use the same
 * numbers. Later registry calls work on this made-up tree under one lock, while UsesOf asks the
 * kernel afresh.
 */
#include "host/linux/LinuxHost.h"

#include <algorithm>
#include <set>

#include <sys/utsname.h>

#include "common/Text.h"
#include "host/answers/DeviceMapKeys.h"
#include "host/answers/Environment.h"
#include "host/answers/InquiryCacheReply.h"
#include "host/answers/VersionResource.h"
#include "host/linux/OpenHandle.h"

namespace veldrane {

namespace {

using linux_host::ScsiPort;
using linux_host::ScsiUnit;

constexpr char kWindowsDirectory[] = "C:\\WINDOWS";
constexpr char kSystemDirectory[] = "C:\\WINDOWS\\System32";
// Ends in a backslash because the driver's name is appended directly.
constexpr char kDriversFolder[] = "C:\\WINDOWS\\System32\\drivers\\";
// The id a parallel SCSI host adapter takes by custom.
constexpr uint32_t kCustomaryInitiatorId = 7;
constexpr uint32_t kHighestTarget = 15;
constexpr std::size_t kMaxVersionLength = 64;
// Ports the host's port numbers can name: one byte.
constexpr std::size_t kMaxPorts = 256;

// Printable ASCII only: a version text goes into a resource of 16-bit units.
std::string PrintableText(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c >= 0x20 && c < 0x7F) result += c;
    }
    return result;
}

// The host adapter's own id: sysfs's this_id where it gives one (1 to 255).
// Most hosts give none (the kernel shows no this_id for them), yet the
// library scans no bus of a one-bus port whose id it does not know, and skips
// its own id when it exercises targets. Such a host takes an id none of its
// devices has: 7 by custom, else the highest free one below 16, else 255.
uint32_t InitiatorIdOf(const ScsiPort& port)
{
    if (port.initiatorId > 0 && port.initiatorId <= 0xFF) return static_cast<uint32_t>(port.initiatorId);
    // Looks at the units of all channels, since one id serves every bus of the port.
    auto taken = [&port](uint32_t id) {
        return std::any_of(port.units.begin(), port.units.end(),
                           [id](const ScsiUnit& unit) { return unit.address.target == id; });
    };
    if (!taken(kCustomaryInitiatorId)) return kCustomaryInitiatorId;
    // With 7 and 15 taken the answer is 14. Id 0 is never offered.
    for (uint32_t id = kHighestTarget; id > 0; --id) {
        if (!taken(id)) return id;
    }
    return 0xFF;
}

// Builds one bus entry for each channel, all with the port's one initiator id. The channel serves
// as index, so each unit's channel must be below busCount.
std::vector<CachedBus> CacheOf(const ScsiPort& port)
{
    std::vector<CachedBus> buses(port.busCount);
    for (CachedBus& bus : buses) bus.initiatorId = static_cast<uint8_t>(InitiatorIdOf(port));
    for (const ScsiUnit& unit : port.units) {
        // A unit without inquiry data is left out of the cache, yet its target still counts as
        // taken in InitiatorIdOf.
        if (unit.inquiry.empty()) continue;
        buses[unit.address.channel].units.push_back(CachedUnit{static_cast<uint8_t>(unit.address.target),
                                                               static_cast<uint8_t>(unit.address.lun), unit.claimed,
                                                               unit.inquiry});
    }
    return buses;
}

} // namespace

// The snapshot is read through roots_, so roots_ must be declared before snapshot_ in the class.
LinuxHost::LinuxHost(LinuxHostRoots roots, std::shared_ptr<linux_host::SgTransport> transport)
    : roots_(std::move(roots)), transport_(std::move(transport)), snapshot_(linux_host::ReadSysfs(roots_.sysfs))
{
    if (snapshot_.ports.size() > kMaxPorts) snapshot_.ports.resize(kMaxPorts);
    // Disks refer to their port by index; those on ports cut off above must go too, or the index
    // would point past the end.
    std::erase_if(snapshot_.disks, [](const linux_host::DiskRef& disk) { return disk.port >= kMaxPorts; });
    for (const ScsiPort& port : snapshot_.ports) {
        // Pushed once per port in order, so a port's index also finds its cache.
        inquiryCaches_.push_back(InquiryCacheReply(CacheOf(port)));
        for (const ScsiUnit& unit : port.units) {
            if (unit.genericNode.empty()) continue;
            const int error = transport_->CheckAccess(roots_.devices + "/" + unit.genericNode);
            // One refused node marks the whole host, and RegistryOpenKey then denies the port
            // keys. Other errors, such as a node that does not exist, leave the mark alone.
            if (error == EACCES || error == EPERM) accessDenied_ = true;
        }
    }
    // Must follow the trimming above, because the keys are numbered from the ports that remain.
    BuildRegistry();
}

LinuxHost::~LinuxHost() = default;

std::vector<linux_host::DiskUse> LinuxHost::UsesOf(uint8_t port, uint8_t channel, uint8_t target, uint8_t lun) const
{
    // UnitOnPort indexes the ports without a check of its own.
    if (port >= snapshot_.ports.size()) return {};
    const ScsiUnit* unit = UnitOnPort(port, channel, target, lun);
    return unit != nullptr ? linux_host::DiskUsesAt(roots_.sysfs, roots_.proc, unit->address)
                           : std::vector<linux_host::DiskUse>{};
}

// Tries the module's own version, then the release given in the roots, then the running kernel's
// release. The text is empty when none of them can be had.
std::string LinuxHost::DriverVersion(const std::string& driver) const
{
    std::string content;
    // The name becomes part of a path, so only a plain node name is looked up.
    if (linux_host::IsPlainNodeName(driver) &&
        linux_host::ReadSmallFile(roots_.sysfs + "/module/" + driver + "/version", kMaxVersionLength, &content)) {
        std::string version = PrintableText(linux_host::AttributeLine(content, kMaxVersionLength));
        if (!version.empty()) return version;
    }
    if (!roots_.kernelRelease.empty()) return PrintableText(roots_.kernelRelease);
    utsname system{};
    return ::uname(&system) == 0 ? PrintableText(system.release) : std::string();
}

void LinuxHost::BuildRegistry()
{
    registry_.Create(kScsiMapKey);
    registry_.Create(kServicesKey);
    // A set, so that two ports with the same driver give one service key and one driver file.
    std::set<std::string> drivers;
    for (std::size_t n = 0; n < snapshot_.ports.size(); ++n) {
        const ScsiPort& port = snapshot_.ports[n];
        std::optional<std::string> driver;
        if (!port.driver.empty()) driver = port.driver;
        AddScsiPortKeys(registry_, static_cast<uint32_t>(n), driver, port.busCount, {InitiatorIdOf(port)});
        // A driver whose name is not plain still appears in the port's keys, but gets no service
        // key and no file.
        if (driver && linux_host::IsPlainNodeName(*driver)) drivers.insert(*driver);
    }
    for (const std::string& driver : drivers) {
        registry_.Create(std::string(kServicesKey) + "\\" + driver);
        driverFiles_.emplace_back(kDriversFolder + driver + ".sys", VersionResource(DriverVersion(driver)));
    }
}

// The pointer leads into driverFiles_ and holds only as long as that list is unchanged. The whole
// path must match, apart from case.
const std::vector<uint8_t>* LinuxHost::DriverFile(const std::string& path) const
{
    for (const auto& [name, content] : driverFiles_) {
        if (EqualsIgnoringCase(std::string_view(name), std::string_view(path))) return &content;
    }
    return nullptr;
}

Status LinuxHost::RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key)
{
    std::lock_guard<std::mutex> lock(registryLock_);
    RegistryCallInfo info;
    // The key is opened before access is judged, because the full path to compare, built from
    // parent and subkey, comes back in info.
    Status result = keys_.Open(parent, subkey, key, &info);
    const std::string ports = std::string(kScsiMapKey) + "\\Scsi Port";
    if (accessDenied_ && StartsWithIgnoringCase(info.path.c_str(), ports.c_str())) {
        if (result.Ok()) static_cast<void>(keys_.Close(*key, &info)); // opened just now: closes
        // The caller must not keep the number of a key that was just closed. Denial also replaces
        // a failed open, so a missing key below the ports reads as access denied.
        if (key != nullptr) *key = 0;
        return Status(status::kAccessDenied);
    }
    return result;
}

Status LinuxHost::RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size)
{
    std::lock_guard<std::mutex> lock(registryLock_);
    RegistryCallInfo info;
    return keys_.Query(key, name, data, size, &info);
}

Status LinuxHost::RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size)
{
    std::lock_guard<std::mutex> lock(registryLock_);
    RegistryCallInfo info;
    return keys_.Enumerate(key, index, name, size, &info);
}

Status LinuxHost::RegistryCloseKey(RegistryKey key)
{
    std::lock_guard<std::mutex> lock(registryLock_);
    RegistryCallInfo info;
    return keys_.Close(key, &info);
}

uint32_t LinuxHost::SystemDirectory(char* buffer, uint32_t size)
{
    return DirectoryAnswer(kSystemDirectory, buffer, size);
}

uint32_t LinuxHost::WindowsDirectory(char* buffer, uint32_t size)
{
    return DirectoryAnswer(kWindowsDirectory, buffer, size);
}

uint32_t LinuxHost::ExpandEnvironment(const char* text, char* buffer, uint32_t size)
{
    if (text == nullptr) return 0;
    // Only the host's own folders: nothing from this process's environment
    // changes where a path leads.
    static const EnvironmentVariables kVariables = {{"SystemRoot", kWindowsDirectory}, {"windir", kWindowsDirectory}};
    return ExpansionAnswer(ExpandReferences(text, kVariables), buffer, size);
}

std::shared_ptr<Host> MakeLinuxHost()
{
    return std::make_shared<LinuxHost>(LinuxHostRoots{}, linux_host::KernelSgTransport());
}

} // namespace veldrane
