/*
 * Turns numeric codes into the short texts that screens and messages print. The table-based names
 * share one bounds-checked lookup and point to string literals, so callers have nothing to
 * release. Texts that contain the number itself are formatted in a local buffer and therefore
 * returned as a string.
 */
#include "tool/Names.h"

#include <cstddef>
#include <cstdio>

namespace ombrelix {

namespace {

// N is deduced from the table, so adding an entry widens the accepted range with no separate count
// to keep in step.
template <std::size_t N>
const char* Lookup(const char* const (&table)[N], std::uint32_t index, const char* fallback)
{
    return index < N ? table[index] : fallback;
}

const char* const kAdapterClassNames[] = {"UNKNOWN", "AMI", "MYLEX", "FIBER", "SCSI", "IDE", "IDAC"};
const char* const kArrayToolNames[] = {"NONE", "Quorvel Assistant", "Zelmora", "Brantix Assistant", "NONE",
                                       "NONE", "Pellum Utility"};
const char* const kDeviceTypeNames[] = {"DISK",   "TAPE",    "PRINTER", "SAFte",   "WORM",
                                        "CD-ROM", "SCANNER", "OPTICAL", "CHANGER", "COMM"};
const char* const kDriveStateNames[] = {"Unknown", "Offline", "Standby", "Online", "Degraded", "Rebuild", "Failed"};
// Entries stand in the order of the UpgradeState values: state 4, kUpToDate, picks "FIRMWARE
// UP-TO-DATE".
const char* const kUpgradeStateTexts[] = {
    "-", "NONE", "UPDATE AVAILABLE", "FIRMWARE UPDATED", "FIRMWARE UP-TO-DATE", "UPDATED FAILED"};

constexpr std::uint32_t kNoRaidLevel = 100;

} // namespace

const char* AdapterClassName(std::uint32_t adapterClass) { return Lookup(kAdapterClassNames, adapterClass, "UNKNOWN"); }

const char* ArrayToolName(std::uint32_t adapterClass) { return Lookup(kArrayToolNames, adapterClass, "NONE"); }

std::string DeviceTypeName(std::uint8_t deviceType)
{
    if (deviceType < std::size(kDeviceTypeNames)) return kDeviceTypeNames[deviceType];
    char text[8];
    std::snprintf(text, sizeof text, "(%d)", deviceType);
    return text;
}

const char* DriveStateName(std::int32_t state)
{
    return state < 0 ? "Unknown" : Lookup(kDriveStateNames, static_cast<std::uint32_t>(state), "Unknown");
}

std::string RaidLevelText(std::uint32_t raidLevel)
{
    if (raidLevel >= kNoRaidLevel) return "--";
    char text[4];
    // Level 5 gives "05". The check above leaves at most two digits, which fit the buffer with
    // their terminator.
    std::snprintf(text, sizeof text, "%2.2u", static_cast<unsigned>(raidLevel));
    return text;
}

const char* UpgradeStateText(std::uint32_t state) { return Lookup(kUpgradeStateTexts, state, "-"); }

} // namespace ombrelix
