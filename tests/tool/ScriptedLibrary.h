// The library as the tool's tests script it: functions with the exports'
// signatures that answer from the one ScriptedLibrary alive in the test and
// note every call they receive, in order, with its arguments.
#pragma once

#include "tool/LibraryCalls.h"
#include "veldrane.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ombrelix::test {

class ScriptedLibrary {
public:
    ScriptedLibrary();
    ~ScriptedLibrary();
    ScriptedLibrary(const ScriptedLibrary&) = delete;
    ScriptedLibrary& operator=(const ScriptedLibrary&) = delete;

    // The entry points to hand to the tool.
    const LibraryCalls& Entries() const;

    // What the library reports. Adapter i answers for adapter number i; the
    // counts are the sizes of the lists.
    std::vector<AdapterInfo> adapters;
    std::vector<DeviceRecord> devices;
    std::vector<LogicalDriveInfo> logicalDrives;

    // Failures: 0 lets a call answer from the lists above.
    StatusCode countAllUnitsStatus = 0;
    std::map<std::uint32_t, StatusCode> adapterInfoFailures; // by adapter number
    StatusCode allDrivesStatus = 0;
    StatusCode countLogicalDrivesStatus = 0;
    std::map<std::uint32_t, StatusCode> logicalDriveFailures; // by logical drive index
    StatusCode adapterDetailsStatus = 0;
    std::uint32_t readiness = 0;
    StatusCode readinessStatus = 0;
    StatusCode downloadStatus = 0;
    StatusCode closeStatus = 0;

    // Every call received, as "name(arguments)": pointers are left out, the
    // image handed to a download is kept apart.
    std::vector<std::string> received;
    std::string downloadedImage;
    bool downloadedNullImage = false;
};

} // namespace ombrelix::test
