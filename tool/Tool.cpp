/*
 * Runs the tool's steps in order and turns the first failing one into the exit status. The
 * inventory lives in RunTool, which lends it to loading, matching and the update loop and frees
 * its lists once they have returned, whether they succeeded or not. A failed firmware download is
 * not part of that status: the loop returns nothing, so the run still ends with 0.
 */
#include "tool/Tool.h"

#include "tool/Catalog.h"
#include "tool/Eligibility.h"
#include "tool/Inventory.h"
#include "tool/UpdateLoop.h"

#include <cerrno>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <direct.h>
#else
#include <unistd.h>
#endif

namespace ombrelix {

namespace {

// The working directory, whatever its length; empty when it cannot be had.
std::string WorkingDirectory()
{
    std::vector<char> buffer(128);
    for (;;) {
#if defined(_WIN32)
        const char* got = _getcwd(buffer.data(), static_cast<int>(buffer.size()));
#else
        const char* got = getcwd(buffer.data(), buffer.size());
#endif
        if (got != nullptr) return std::string(buffer.data());
        // Only ERANGE, a buffer too small for the path, is worth another try. The size doubles
        // from 128 and the search gives up once 65536 bytes did not suffice.
        if (errno != ERANGE || buffer.size() >= 65536) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

StatusCode LoadAndRun(Inventory& inventory, const LibraryCalls& library, ConsoleWriter& console, std::FILE* input)
{
    StatusCode status = LoadInventory(inventory, library, console);
    if (status != 0) return status;
    status = LoadCatalog(inventory.catalog, console);
    if (status != 0) return status;
    // Matching needs both the devices and the catalog, so it follows the two loads and precedes
    // the first screen.
    MatchCatalog(inventory);
    Session session{inventory, library, console, input};
    RunUpdateLoop(session, inventory.fiberOnly);
    return 0;
}

} // namespace

bool FiberOnlyFor(int argc, const char* const* argv)
{
    if (argc < 2 || argv[1] == nullptr) return true;
    const char* first = argv[1];
    // "-a" and "-All" both lift the restriction, "/a" does not. The second character is read only
    // after a '-', so an empty argument is not read past its end.
    return !(first[0] == '-' && (first[1] == 'A' || first[1] == 'a'));
}

StatusCode RunTool(int argc, const char* const* argv, const LibraryCalls& library, ConsoleWriter& console,
                   std::FILE* input)
{
    // The whole path, also when it is longer than a message: files are looked
    // for there.
    console.WriteText("Running from '");
    console.WriteText(WorkingDirectory().c_str());
    console.WriteText("'\n");
    console.WriteFormatted("ZQ Brantix FW Upgrade Tool Version: %s\n", kToolVersion);

    Inventory inventory;
    inventory.fiberOnly = FiberOnlyFor(argc, argv);
    const StatusCode status = LoadAndRun(inventory, library, console, input);
    FreeInventory(inventory);
    if (status != 0) console.WriteFormatted("termination status: %d\n", static_cast<int>(status));
    return status;
}

} // namespace ombrelix
