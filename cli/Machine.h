// What the library reports of the machine, read once per command with the
// tool's own inventory reader: adapters, devices, logical drives and, with a
// catalog, each device's update state as the tool's catalog matching decides.
#pragma once

#include "cli/Report.h"
#include "tool/Inventory.h"

#include <optional>
#include <string>
#include <vector>

namespace veldrane::cli {

struct Machine {
    ombrelix::Inventory inventory;
    std::vector<LogicalDriveInfo> logicalDrives;
    bool catalogRead = false;
};

// Reads adapters, devices and logical drives. On failure reports it (exit
// status 1) and returns false.
bool LoadMachine(Machine& machine, Report& report);

// Reads the catalog file at path and matches every device against it. A file
// that cannot be read, or that holds no record a device can be matched with,
// is reported (exit status 7) and gives false.
bool LoadCatalogOf(Machine& machine, const std::string& path, Report& report);

// The index of the device at address; none when the library lists no device
// there.
std::optional<std::uint32_t> FindDevice(const Machine& machine, const MemberAddress& address);

// The address of the device record.
MemberAddress AddressOf(const DeviceRecord& device);

// The C library's text for a file error number.
std::string FileErrorText(StatusCode error);

} // namespace veldrane::cli
