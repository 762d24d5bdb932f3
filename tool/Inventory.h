// The tool's data: the adapters and devices the library reported at start-up,
// one upgrade record per device, and the firmware catalog. Loaded once; only
// the upgrade states change afterwards.
#pragma once

#include "tool/Catalog.h"
#include "tool/ConsoleWriter.h"
#include "tool/LibraryCalls.h"
#include "veldrane.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ombrelix {

// What the tool knows about a device's firmware.
enum UpgradeState : std::uint32_t {
    kNotCompared = 0,     // the catalog is empty
    kNoUpdate = 1,        // no catalog entry fits the device
    kUpdateAvailable = 2, // an entry fits and the device runs the revision it replaces
    kFirmwareUpdated = 3, // a download to the device succeeded in this run
    kUpToDate = 4,        // an entry fits and the device runs the image's revision
    kUpdateFailed = 5,    // a download to the device failed in this run
};

struct UpgradeRecord {
    std::uint32_t state;
    char imageFile[96];
    char proposedRevision[8];
};

struct Inventory {
    std::uint32_t adapterCount = 0;
    std::unique_ptr<AdapterInfo[]> adapters; // entry i is adapter number i
    std::uint32_t deviceCount = 0;
    std::unique_ptr<DeviceRecord[]> devices;
    std::unique_ptr<UpgradeRecord[]> upgrades; // entry i belongs to device i
    Catalog catalog;
    bool fiberOnly = true; // only disks behind fiber-channel arrays may be updated
};

// Asks the library for its adapters and devices. Returns 0, the status of the
// first library call that failed, or 8 when a list cannot be had. A failing
// adapter information call is shown as "(!status) " and passed over.
StatusCode LoadInventory(Inventory& inventory, const LibraryCalls& library, ConsoleWriter& console);

// Releases the adapter, device and upgrade lists.
void FreeInventory(Inventory& inventory);

// The product identification of a device: its inquiry text from the ninth
// character on (the first eight are the vendor identification).
std::string ProductText(const DeviceRecord& device);

// The members a logical drive's record lists, at most as many as it holds.
std::uint32_t ListedMembers(const LogicalDriveInfo& info);

// The adapter a device sits behind; null when the library named an adapter
// it did not list.
const AdapterInfo* AdapterOf(const Inventory& inventory, const DeviceRecord& device);

} // namespace ombrelix
