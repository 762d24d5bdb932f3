// What the setup puts into the Wine prefix: SCSI port keys, the services of
// their drivers, driver files and the disk configuration record. The checker's
// expectations are written against this layout.
#pragma once

#include <cstdint>
#include <vector>

namespace wine_setup {

constexpr char kScsiKey[] = "HARDWARE\\DEVICEMAP\\Scsi";
constexpr char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";
constexpr char kDiskKey[] = "SYSTEM\\DISK";
// A folder of the prefix's C: drive that holds driver files named by absolute paths.
constexpr char kDriverFolder[] = "C:\\veldrane-wine";

struct PortEntry {
    const char* driver;                   // the "Driver" value; nullptr: the key has none
    uint32_t buses;                       // "Scsi Bus K" subkeys, K from 0
    std::vector<const char*> busZeroKeys; // subkeys of "Scsi Bus 0"
};

enum class ImagePathForm {
    Missing,     // the service key has no "ImagePath"
    Text,        // REG_SZ holding value
    Expandable,  // REG_EXPAND_SZ holding value
    Binary,      // REG_BINARY holding value's characters, no terminator
    TooLong,     // REG_SZ of 300 characters, more than a reader's 260 bytes
    BuiltDriver, // REG_SZ holding the path of the built short-version driver file
};

struct ServiceEntry {
    const char* name;
    ImagePathForm form;
    const char* value;
};

// A driver file copied into the prefix. The destination may hold %SystemRoot%.
struct FileEntry {
    const char* source; // file name beside the setup program
    const char* destination;
};

const std::vector<PortEntry>& Ports();
const std::vector<ServiceEntry>& Services();
const std::vector<FileEntry>& Files();

} // namespace wine_setup
