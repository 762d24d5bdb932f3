// The exports of the library that the tool calls, as a table of entry points.
// The tool fills it with the shared library's exports (Main.cpp); its tests put
// scripted answers in their place, so every path of the tool can be driven.
#pragma once

#include "veldrane.h"

namespace ombrelix {

struct LibraryCalls {
    decltype(&ScsiCountAllUnits) countAllUnits;
    decltype(&ScsiGetAdapterInfo) getAdapterInfo;
    decltype(&ScsiGetAllDrives) getAllDrives;
    decltype(&ScsiCountLogicalDrives) countLogicalDrives;
    decltype(&ScsiGetLogDriveInfo) getLogDriveInfo;
    decltype(&ScsiGetAdapterDetails) getAdapterDetails;
    decltype(&ScsiDriveReadiness) driveReadiness;
    decltype(&ScsiFWDownload) firmwareDownload;
    decltype(&ScsiCloseAdapter) closeAdapter;
};

} // namespace ombrelix
