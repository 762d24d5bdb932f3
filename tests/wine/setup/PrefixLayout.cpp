/*
 * Holds the fixed tables of ports, services and driver files as function-local statics, built on
 * first call and returned by reference for the rest of the program. The tables depend on one
 * another through driver names and paths, so a change in one usually needs a matching change in
 * the others.
 */
#include "PrefixLayout.h"

namespace wine_setup {

// Order matters: the entry without a driver ends the list, leaving the 8 before it as ports 0 to
// 7.
const std::vector<PortEntry>& Ports()
{
    static const std::vector<PortEntry> ports = {
        {"aic78xx", 2, {"Initiator ID 0", "Initiator ID 7", "Target Id 0"}},
        {"atapi", 2, {"Target Id 0"}},
        {"SYMC8xx", 3, {"Initiator ID 15"}},
        {"LongNameDriverSvc20x", 1, {"Initiator ID 0"}},
        {"atapi2", 1, {}},
        {"piixide", 0, {}},
        {"Sym_u3", 1, {"initiator id 6"}},
        {"adf6u160", 1, {}},
        {nullptr, 1, {"Initiator ID 7"}},   // no "Driver": the port list ends here
        {"aic78xx", 1, {"Initiator ID 7"}}, // behind the gap: never read
    };
    return ports;
}

// "symc8XX" differs from the port's "SYMC8xx" only in case, which registry key lookup ignores.
const std::vector<ServiceEntry>& Services()
{
    // No service key for atapi2.
    static const std::vector<ServiceEntry> services = {
        {"aic78xx", ImagePathForm::Expandable, "\\SystemRoot\\System32\\drivers\\aic78xx.sys"},
        {"atapi", ImagePathForm::Missing, nullptr},
        {"symc8XX", ImagePathForm::TooLong, nullptr},
        {"LongNameDriverSvc20x", ImagePathForm::Binary, "C:\\veldrane-wine\\long.sys"},
        {"piixide", ImagePathForm::Expandable, "%SystemRoot%\\veldrane-missing\\piixide.sys"},
        {"Sym_u3", ImagePathForm::Text, "\\??\\C:\\veldrane-wine\\short.sys"},
        {"adf6u160", ImagePathForm::BuiltDriver, nullptr},
    };
    return services;
}

// No entry provides piixide.sys, so the path its service names leads to no file.
const std::vector<FileEntry>& Files()
{
    static const std::vector<FileEntry> files = {
        {"wine_driver.dll", "%SystemRoot%\\System32\\drivers\\aic78xx.sys"},
        {"wine_driver.dll", "%SystemRoot%\\System32\\drivers\\atapi.sys"},
        {"wine_driver_long.dll", "%SystemRoot%\\System32\\drivers\\symc8XX.sys"},
        {"wine_driver_long.dll", "C:\\veldrane-wine\\long.sys"},
        {"wine_driver.dll", "C:\\veldrane-wine\\short.sys"},
    };
    return files;
}

} // namespace wine_setup
