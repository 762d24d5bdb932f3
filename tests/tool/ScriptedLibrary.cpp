/*
 * Answers the tool's library calls from lists and status codes that a test sets beforehand. The
 * entry points are plain functions without a context argument, so they reach the test's object
 * through one global pointer, which the constructor sets and the destructor clears. Each entry
 * point notes its name and numeric arguments in the object's call list, including calls scripted
 * to fail, and then returns the scripted status or data. A ScriptedLibrary must therefore be alive
 * whenever the tool calls, and only one at a time.
 */
#include "ScriptedLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace ombrelix::test {

namespace {

ScriptedLibrary* gScript = nullptr;

ScriptedLibrary& Script()
{
    // ADD_FAILURE records the failure but does not stop the test, and there is no object to return
    // a reference to, so the process has to end here.
    if (gScript == nullptr) {
        ADD_FAILURE() << "a library call with no ScriptedLibrary alive";
        std::abort();
    }
    return *gScript;
}

// Builds the text the tests compare with: "getAdapterInfo" with {0, 2} gives
// "getAdapterInfo(0,2)", and an empty list gives "countLogicalDrives()".
std::string Joined(const char* name, std::initializer_list<std::uint32_t> arguments)
{
    // Appended piece by piece: GCC 12's optimiser misreads "text" + text as
    // an overlapping copy.
    std::string call(name);
    call += '(';
    const char* separator = "";
    for (const std::uint32_t argument : arguments) {
        call += separator;
        call += std::to_string(argument);
        separator = ",";
    }
    call += ')';
    return call;
}

// Hands the status back unchanged, so a caller can note the call and test its outcome in one
// expression.
StatusCode Noted(StatusCode status, const char* name, std::initializer_list<std::uint32_t> arguments = {})
{
    Script().received.push_back(Joined(name, arguments));
    return status;
}

StatusCode FailureOf(const std::map<std::uint32_t, StatusCode>& failures, std::uint32_t key)
{
    // find leaves the map as it is, where operator[] would add an entry; a key that was not
    // scripted means success.
    const auto found = failures.find(key);
    return found != failures.end() ? found->second : 0;
}

StatusCode VELDRANE_CALL CountAllUnits(std::uint32_t* adapterCount, std::uint32_t* deviceCount)
{
    ScriptedLibrary& s = Script();
    // On failure the counts are left as the caller had them.
    if (Noted(s.countAllUnitsStatus, "countAllUnits") != 0) return s.countAllUnitsStatus;
    if (adapterCount != nullptr) *adapterCount = static_cast<std::uint32_t>(s.adapters.size());
    if (deviceCount != nullptr) *deviceCount = static_cast<std::uint32_t>(s.devices.size());
    return 0;
}

// Copies the first bytes of adapter's record, as information level 1 (120
// bytes) or 2 (the whole record) writes them.
StatusCode CopyAdapter(std::uint32_t adapter, std::size_t bytes, AdapterInfo* info)
{
    ScriptedLibrary& s = Script();
    if (adapter >= s.adapters.size()) return ERROR_BAD_DEVICE;
    // Just the first bytes are written; whatever lies behind them in the caller's record keeps its
    // content.
    std::memcpy(info, &s.adapters[adapter], bytes);
    return 0;
}

StatusCode VELDRANE_CALL GetAdapterInfo(std::uint32_t adapter, std::uint32_t level, AdapterInfo* info)
{
    const StatusCode failure =
        Noted(FailureOf(Script().adapterInfoFailures, adapter), "getAdapterInfo", {adapter, level});
    if (failure != 0) return failure;
    // Any level other than 1 is answered with the whole record.
    return CopyAdapter(adapter, level == 1 ? ADAPTER_INFO_LEVEL1_SIZE : ADAPTER_INFO_LEVEL2_SIZE, info);
}

// The records are copied whatever allDrivesStatus says, so a scripted failure still leaves data in
// the buffer. The shorter of count and list decides: with count 3 and two devices, records[2] is
// untouched.
StatusCode VELDRANE_CALL GetAllDrives(DeviceRecord* records, std::uint32_t count)
{
    ScriptedLibrary& s = Script();
    for (std::uint32_t i = 0; i < count && i < s.devices.size(); ++i) records[i] = s.devices[i];
    return Noted(s.allDrivesStatus, "getAllDrives", {count});
}

StatusCode VELDRANE_CALL CountLogicalDrives(std::uint32_t* count)
{
    ScriptedLibrary& s = Script();
    if (Noted(s.countLogicalDrivesStatus, "countLogicalDrives") != 0) return s.countLogicalDrivesStatus;
    if (count != nullptr) *count = static_cast<std::uint32_t>(s.logicalDrives.size());
    return 0;
}

StatusCode VELDRANE_CALL GetLogDriveInfo(std::uint32_t index, LogicalDriveInfo* info)
{
    ScriptedLibrary& s = Script();
    // A scripted failure goes before the range check, so it can be set for an index beyond the
    // list as well.
    const StatusCode failure = Noted(FailureOf(s.logicalDriveFailures, index), "getLogDriveInfo", {index});
    if (failure != 0) return failure;
    if (index >= s.logicalDrives.size()) return SCSI_ERR_NO_LOGICAL_DRIVE;
    *info = s.logicalDrives[index];
    return 0;
}

// One status serves for all adapters here, unlike GetAdapterInfo with its failure per adapter.
StatusCode VELDRANE_CALL GetAdapterDetails(std::uint32_t adapter, AdapterInfo* info)
{
    const StatusCode failure = Noted(Script().adapterDetailsStatus, "getAdapterDetails", {adapter});
    if (failure != 0) return failure;
    return CopyAdapter(adapter, ADAPTER_INFO_LEVEL1_SIZE, info);
}

StatusCode VELDRANE_CALL DriveReadiness(std::uint32_t adapter, std::uint32_t channel, std::uint32_t target,
                                        std::uint32_t* level)
{
    ScriptedLibrary& s = Script();
    // The level is written even when readinessStatus is a failure.
    if (level != nullptr) *level = s.readiness;
    return Noted(s.readinessStatus, "driveReadiness", {adapter, channel, target});
}

StatusCode VELDRANE_CALL FirmwareDownload(std::uint32_t adapter, std::uint32_t channel, std::uint32_t target,
                                          const std::uint8_t* image, std::uint32_t imageLength,
                                          std::uint32_t vendorCode)
{
    ScriptedLibrary& s = Script();
    // A null image and an image of no bytes both leave downloadedImage empty; this flag tells them
    // apart.
    s.downloadedNullImage = image == nullptr;
    // The bytes are copied, so a test can compare them after the caller has released its buffer.
    s.downloadedImage = image != nullptr ? std::string(reinterpret_cast<const char*>(image), imageLength) : "";
    return Noted(s.downloadStatus, "firmwareDownload", {adapter, channel, target, imageLength, vendorCode});
}

StatusCode VELDRANE_CALL CloseAdapter(std::uint32_t adapter)
{
    return Noted(Script().closeStatus, "closeAdapter", {adapter});
}

// The entries are matched by position, so their order has to follow the members of LibraryCalls.
const LibraryCalls kEntries{
    CountAllUnits,     GetAdapterInfo, GetAllDrives,     CountLogicalDrives, GetLogDriveInfo,
    GetAdapterDetails, DriveReadiness, FirmwareDownload, CloseAdapter,
};

} // namespace

ScriptedLibrary::ScriptedLibrary()
{
    // EXPECT_EQ does not stop the test: a second object is reported and still takes over the
    // pointer.
    EXPECT_EQ(gScript, nullptr) << "one ScriptedLibrary at a time";
    gScript = this;
}

// With the pointer cleared, a late call ends in Script()'s failure and not in a destroyed object.
ScriptedLibrary::~ScriptedLibrary() { gScript = nullptr; }

const LibraryCalls& ScriptedLibrary::Entries() const { return kEntries; }

} // namespace ombrelix::test
