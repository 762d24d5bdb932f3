// ombrelix: updates the firmware of disks behind a host's storage adapters
// from a catalog of firmware images, through the veldrane library.
#include "tool/ConsoleWriter.h"
#include "tool/LibraryCalls.h"
#include "tool/Tool.h"
#include "veldrane.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const ombrelix::LibraryCalls library{
        ScsiCountAllUnits,     ScsiGetAdapterInfo, ScsiGetAllDrives, ScsiCountLogicalDrives, ScsiGetLogDriveInfo,
        ScsiGetAdapterDetails, ScsiDriveReadiness, ScsiFWDownload,   ScsiCloseAdapter,
    };
    // On Windows the whole 32-bit status is the exit code; elsewhere the
    // system keeps its low 8 bits.
    return static_cast<int>(ombrelix::RunTool(argc, argv, library, ombrelix::Console(), stdin));
}
