/*
 * Builds the registry keys, driver files and disk record that the layout tables describe, and
 * removes them again. CreateLayout runs its steps as one chain, ports, services, files, disk
 * record, and stops at the first failure with the earlier steps left in place, so the caller has
 * to run RemoveLayout then. RemoveLayout walks the same service and file tables but takes the port
 * keys from the registry itself. Unlike creation it goes on after a failure and returns false at
 * the end.
 */
#include "PrefixSetup.h"

#include "PrefixLayout.h"
#include "PrefixRegistry.h"
#include "sim/host/DiskRegistry.h"

#include <cstdio>
#include <cstring>

namespace wine_setup {

namespace {

// Longest driver path the library takes; a longer one counts as not found.
constexpr std::size_t kMaxDriverPath = 127;
// Length of the whole text, drive part included: SetImagePath writes the 3 characters of "C:\" and
// then 297 times x.
constexpr std::size_t kTooLongImagePath = 300;

// The result is false in every case, so a caller can print the failure and return or store it in
// one statement.
bool Report(const std::string& what, DWORD error)
{
    std::fprintf(stderr, "wine_setup: %s: error %lu\n", what.c_str(), error);
    return false;
}
// Registry calls return their error as LONG while GetLastError gives a DWORD; this overload lets
// both be handed over unchanged.
bool Report(const std::string& what, LONG error) { return Report(what, static_cast<DWORD>(error)); }

// Replaces %NAME% parts by the environment's values. CopyFiles and RemoveLayout both go through
// here, so that they arrive at the same path.
std::string Expanded(const char* text)
{
    char buffer[MAX_PATH];
    DWORD needed = ExpandEnvironmentStringsA(text, buffer, sizeof buffer);
    // The returned size includes the terminating zero. Zero means failure and more than the buffer
    // means the result did not fit; both give the text back unexpanded.
    if (needed == 0 || needed > sizeof buffer) return text;
    return buffer;
}

std::string PortPath(std::size_t port) { return std::string(kScsiKey) + "\\Scsi Port " + std::to_string(port); }

bool CreatePorts()
{
    const std::vector<PortEntry>& ports = Ports();
    // The port number is the position in the table, so the first entry becomes "Scsi Port 0";
    // reordering the table renumbers the ports.
    for (std::size_t n = 0; n < ports.size(); ++n) {
        const PortEntry& entry = ports[n];
        const std::string path = PortPath(n);
        Key port;
        if (LONG error = CreateKey(path, true, &port)) return Report("create " + path, error);
        // An entry without a driver gets a port key that has no Driver value at all, not an empty
        // one.
        if (entry.driver) {
            if (LONG error = SetText(port, "Driver", REG_SZ, entry.driver)) return Report("Driver of " + path, error);
        }
        // With 2 buses and one bus-zero name N the list is Scsi Bus 0, Scsi Bus 1, Scsi Bus 0\N.
        // These keys must be volatile too, because the registry refuses a lasting key below a
        // volatile one.
        std::vector<std::string> keys;
        for (uint32_t bus = 0; bus < entry.buses; ++bus) keys.push_back(path + "\\Scsi Bus " + std::to_string(bus));
        for (const char* name : entry.busZeroKeys) keys.push_back(path + "\\Scsi Bus 0\\" + name);
        for (const std::string& keyPath : keys) {
            Key key;
            if (LONG error = CreateKey(keyPath, true, &key)) return Report("create " + keyPath, error);
        }
    }
    return true;
}

// Writes the ImagePath value in the form the entry asks for and returns the error for the caller
// to report.
LONG SetImagePath(const Key& key, const ServiceEntry& entry, const std::string& folder)
{
    switch (entry.form) {
    case ImagePathForm::Missing:
        // Success without a write: the service key exists but has no ImagePath.
        return ERROR_SUCCESS;
    case ImagePathForm::Text:
        return SetText(key, "ImagePath", REG_SZ, entry.value);
    case ImagePathForm::Expandable:
        return SetText(key, "ImagePath", REG_EXPAND_SZ, entry.value);
    case ImagePathForm::Binary:
        // The size is the text's length alone, so the stored bytes have no terminating zero.
        return SetValue(key, "ImagePath", REG_BINARY, entry.value, std::strlen(entry.value));
    case ImagePathForm::TooLong:
        return SetText(key, "ImagePath", REG_SZ, "C:\\" + std::string(kTooLongImagePath - 3, 'x'));
    case ImagePathForm::BuiltDriver: {
        std::string path = folder + "\\wine_driver.dll";
        // The file name adds 16 characters with its backslash: a folder of 111 characters gives
        // 127 and is used as it is, one of 112 gives 128 and takes the short place.
        if (path.size() > kMaxDriverPath) {
            // A build folder too deep for a driver path: the file is taken
            // from a short absolute place instead.
            const std::string shortPath = "C:\\wine_driver.dll";
            if (!CopyFileA(path.c_str(), shortPath.c_str(), FALSE)) return static_cast<LONG>(GetLastError());
            path = shortPath;
        }
        return SetText(key, "ImagePath", REG_SZ, path);
    }
    }
    return ERROR_INVALID_PARAMETER;
}

bool CreateServices(const std::string& folder)
{
    for (const ServiceEntry& entry : Services()) {
        const std::string path = std::string(kServicesKey) + "\\" + entry.name;
        Key key;
        // These keys are not volatile: they outlast the session and stay in the prefix until
        // RemoveLayout deletes them.
        if (LONG error = CreateKey(path, false, &key)) return Report("create " + path, error);
        if (LONG error = SetImagePath(key, entry, folder)) return Report("ImagePath of " + path, error);
    }
    return true;
}

bool CopyFiles(const std::string& folder)
{
    // A folder left from an earlier run is accepted, and the copies below overwrite files of the
    // same name.
    if (!CreateDirectoryA(kDriverFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Report(std::string("create ") + kDriverFolder, GetLastError());
    for (const FileEntry& file : Files()) {
        const std::string source = folder + "\\" + file.source;
        const std::string destination = Expanded(file.destination);
        if (!CopyFileA(source.c_str(), destination.c_str(), FALSE))
            return Report("copy " + source + " to " + destination, GetLastError());
    }
    return true;
}

// Disk 0 holds C: in a fault-tolerant set, disk 1 a plain Z: and a D: of a set.
bool CreateDiskRecord()
{
    using veldrane::sim::PartitionSpec;
    const std::vector<veldrane::sim::RegistryDiskSpec> disks = {
        {0x5EED0000u, {PartitionSpec{0, 'C'}}},
        {0x5EED0001u, {PartitionSpec{4, 'Z'}, PartitionSpec{1, 'D'}}},
    };
    const veldrane::sim::Bytes record = veldrane::sim::DiskConfigurationRecord(disks);
    Key key;
    if (LONG error = CreateKey(kDiskKey, false, &key)) return Report("create SYSTEM\\DISK", error);
    if (LONG error = SetValue(key, "Information", REG_BINARY, record.data(), record.size()))
        return Report("Information of SYSTEM\\DISK", error);
    return true;
}

} // namespace

bool CreateLayout(const std::string& folder)
{
    return CreatePorts() && CreateServices(folder) && CopyFiles(folder) && CreateDiskRecord();
}

bool RemoveLayout(std::size_t* removedPorts)
{
    bool ok = true;
    // The names are collected before the first removal, so deleting keys cannot disturb the
    // enumeration.
    const std::vector<std::string> ports = SubkeyNames(kScsiKey);
    // Counts the keys found, also when removing one of them fails below.
    if (removedPorts) *removedPorts = ports.size();
    for (const std::string& name : ports) {
        const std::string path = std::string(kScsiKey) + "\\" + name;
        if (LONG error = RemoveTree(path)) ok = Report("remove " + path, error);
    }
    for (const ServiceEntry& entry : Services()) {
        const std::string path = std::string(kServicesKey) + "\\" + entry.name;
        if (LONG error = RemoveTree(path)) ok = Report("remove " + path, error);
    }
    if (LONG error = RemoveTree(kDiskKey)) ok = Report("remove SYSTEM\\DISK", error);
    for (const FileEntry& file : Files()) {
        const std::string path = Expanded(file.destination);
        // A missing file or folder counts as removed, which lets this run on a prefix that never
        // had the layout.
        if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND)
            ok = Report("delete " + path, GetLastError());
    }
    // Comes after the files because only an empty folder can be removed.
    if (!RemoveDirectoryA(kDriverFolder) && GetLastError() != ERROR_FILE_NOT_FOUND)
        ok = Report(std::string("remove ") + kDriverFolder, GetLastError());
    return ok;
}

} // namespace wine_setup
