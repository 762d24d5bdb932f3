// The exported C functions. Each forwards to the library instance that is set
// up when the library is loaded and torn down when it is unloaded.
#include "api/HostSelection.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "veldrane.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Ties the life of the one Library to a static object: its constructor picks the host and builds
// the library, and its destructor runs the Library teardown.
class LoadedLibrary {
public:
    // A refused host description does not stop the load. The reason goes to stderr and the library
    // is built over the host ChooseHost returned, so callers meet the refusal later as status
    // codes.
    LoadedLibrary()
    {
        std::string refusal;
        std::shared_ptr<veldrane::Host> host = veldrane::ChooseHost(&refusal);
        if (!refusal.empty()) std::fprintf(stderr, "veldrane: %s\n", refusal.c_str());
        // The host must not be null, since the Library constructor dereferences it while setting
        // up its members.
        library_ = std::make_unique<veldrane::Library>(std::move(host));
    }
    veldrane::Library& Get() { return *library_; }

private:
    // Held by pointer because the host has to be chosen before the Library can be constructed, and
    // a Library cannot be copied into place afterwards.
    std::unique_ptr<veldrane::Library> library_;
};

// Static, so construction reads the environment and the port table at load, before a caller can
// reach an export. Its destruction stops a running target exercise and releases the adapters.
LoadedLibrary loaded;

} // namespace

extern "C" {

// hazard may be null when only the status is wanted.
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterHazard(uint32_t adapter, uint32_t* hazard)
{
    return veldrane::PublicNumber(loaded.Get().GetAdapterHazard(adapter, hazard));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiCloseAdapter(uint32_t adapter)
{
    return veldrane::PublicNumber(loaded.Get().CloseAdapter(adapter));
}

// mode 1 maps a number within the class to an adapter index, mode 2 an index to that number.
VELDRANE_API StatusCode VELDRANE_CALL ScsiMapAdapter(uint32_t adapterClass, uint32_t number, uint32_t* result,
                                                     uint32_t mode)
{
    return veldrane::PublicNumber(loaded.Get().MapAdapter(adapterClass, number, result, mode));
}

// At most destinationLength bytes are written, and fewer if the block announces less: 36 announced
// bytes and a 96-byte destination leave at least the last 60 bytes untouched. The number of bytes
// copied is not reported.
VELDRANE_API StatusCode VELDRANE_CALL ScsiIssueDeviceCmd(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         const uint8_t* cdb, uint32_t cdbLength, uint8_t* destination,
                                                         uint32_t destinationLength)
{
    return veldrane::PublicNumber(
        loaded.Get().IssueDeviceCmd(adapter, channel, target, cdb, cdbLength, destination, destinationLength));
}

// sourceLength may exceed what the block announces, but not fall short of it. For 512 announced
// bytes, a source of 600 has its first 512 sent and a source of 500 is refused.
VELDRANE_API StatusCode VELDRANE_CALL ScsiSendDeviceData(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         const uint8_t* cdb, uint32_t cdbLength, const uint8_t* source,
                                                         uint32_t sourceLength)
{
    return veldrane::PublicNumber(
        loaded.Get().SendDeviceData(adapter, channel, target, cdb, cdbLength, source, sourceLength));
}

// Either pointer may be null. Both counts are read after one update of the device list.
VELDRANE_API StatusCode VELDRANE_CALL ScsiCountAllUnits(uint32_t* adapterCount, uint32_t* deviceCount)
{
    return veldrane::PublicNumber(loaded.Get().CountAllUnits(adapterCount, deviceCount));
}

// count is the room in records, and a larger count than there are devices is cut without notice.
// The list is updated on each call, so a count from ScsiCountAllUnits may be out of date by now.
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAllDrives(DeviceRecord* records, uint32_t count)
{
    return veldrane::PublicNumber(loaded.Get().GetAllDrives(records, count));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetDriveDetails(uint32_t adapter, uint32_t channel, uint32_t target,
                                                          DeviceRecord* record)
{
    return veldrane::PublicNumber(loaded.Get().GetDriveDetails(adapter, channel, target, record));
}

// The array is filled with level-1 records 120 bytes apart, whatever the pointer type suggests.
// Step through it by ADAPTER_INFO_LEVEL1_SIZE and not with records[i].
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAllAdapters(AdapterInfo* records, uint32_t count)
{
    return veldrane::PublicNumber(loaded.Get().GetAllAdapters(records, count));
}

// Fixed at level 1, so the caller needs room for ADAPTER_INFO_LEVEL1_SIZE bytes only, and gets
// neither model code nor adapter name.
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterDetails(uint32_t adapter, AdapterInfo* info)
{
    return veldrane::PublicNumber(loaded.Get().GetAdapterInfo(adapter, 1, info));
}

// The level decides how much is written: level 2 needs room for ADAPTER_INFO_LEVEL2_SIZE bytes. A
// level other than 1 or 2 is refused.
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetAdapterInfo(uint32_t adapter, uint32_t level, AdapterInfo* info)
{
    return veldrane::PublicNumber(loaded.Get().GetAdapterInfo(adapter, level, info));
}

// With a null count the list is still updated and the status of that update returned.
VELDRANE_API StatusCode VELDRANE_CALL ScsiCountLogicalDrives(uint32_t* count)
{
    return veldrane::PublicNumber(loaded.Get().CountLogicalDrives(count));
}

// index is a position in a list that this call updates first, so the same index can name another
// drive, or none, after a change.
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetLogDriveInfo(uint32_t index, LogicalDriveInfo* info)
{
    return veldrane::PublicNumber(loaded.Get().GetLogDriveInfo(index, info));
}

// A non-null level is written on failure too; look at the status before using it.
VELDRANE_API StatusCode VELDRANE_CALL ScsiGetRaidLevel(uint32_t adapter, uint32_t channel, uint32_t target,
                                                       uint32_t* level)
{
    return veldrane::PublicNumber(loaded.Get().GetRaidLevel(adapter, channel, target, level));
}

// DriveReadiness answers with a ReadinessResult and not a Status, so PublicNumber has to accept
// that type as well.
VELDRANE_API StatusCode VELDRANE_CALL ScsiDriveReadiness(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         uint32_t* level)
{
    return veldrane::PublicNumber(loaded.Get().DriveReadiness(adapter, channel, target, level));
}

// Unloading the library clears the registry's exerciseRunning flag to ask a running exercise to
// stop.
VELDRANE_API StatusCode VELDRANE_CALL ScsiExerciseTargets(uint32_t adapter, uint32_t bus, uint32_t target,
                                                          uint32_t timeFactor)
{
    return veldrane::PublicNumber(loaded.Get().ExerciseTargets(adapter, bus, target, timeFactor));
}

// The observer argument of FirmwareDownload is left at its null default, so a C caller cannot
// follow the download through one.
VELDRANE_API StatusCode VELDRANE_CALL ScsiFWDownload(uint32_t adapter, uint32_t channel, uint32_t target,
                                                     const uint8_t* image, uint32_t imageLength, uint32_t vendorCode)
{
    return veldrane::PublicNumber(
        loaded.Get().FirmwareDownload(adapter, channel, target, image, imageLength, vendorCode));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiFormatDrive(uint32_t adapter, uint32_t channel, uint32_t target)
{
    return veldrane::PublicNumber(loaded.Get().FormatDrive(adapter, channel, target));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetSmartState(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t* state)
{
    return veldrane::PublicNumber(loaded.Get().GetSmartState(adapter, channel, target, state));
}

// StartDst hands over a SelfTestStart, the second result type besides Status that PublicNumber
// converts here.
VELDRANE_API StatusCode VELDRANE_CALL ScsiStartDST(uint32_t adapter, uint32_t channel, uint32_t target,
                                                   uint32_t selfTestCode)
{
    return veldrane::PublicNumber(loaded.Get().StartDst(adapter, channel, target, selfTestCode));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetDstResults(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t entryIndex, uint32_t* result)
{
    return veldrane::PublicNumber(loaded.Get().GetDstResults(adapter, channel, target, entryIndex, result));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiCheckDSTsense(uint32_t adapter, uint32_t channel, uint32_t target,
                                                        uint32_t* percent)
{
    return veldrane::PublicNumber(loaded.Get().CheckDstSense(adapter, channel, target, percent));
}

// There is no output argument: the answer is the status code itself.
VELDRANE_API StatusCode VELDRANE_CALL ScsiIsDstAvail(uint32_t adapter, uint32_t channel, uint32_t target)
{
    return veldrane::PublicNumber(loaded.Get().IsDstAvail(adapter, channel, target));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiGetCompletionTime(uint32_t adapter, uint32_t channel, uint32_t target,
                                                            uint32_t* time)
{
    return veldrane::PublicNumber(loaded.Get().GetCompletionTime(adapter, channel, target, time));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiReadLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target,
                                                         uint8_t* destination, uint32_t length)
{
    return veldrane::PublicNumber(loaded.Get().ReadLogPage32h(adapter, channel, target, destination, length));
}

VELDRANE_API StatusCode VELDRANE_CALL ScsiWriteLogPage32h(uint32_t adapter, uint32_t channel, uint32_t target,
                                                          const uint8_t* source, uint32_t count)
{
    return veldrane::PublicNumber(loaded.Get().WriteLogPage32h(adapter, channel, target, source, count));
}

// The mask is the return value, not a status, so it must not pass through PublicNumber, and no
// error code comes with it.
VELDRANE_API uint32_t VELDRANE_CALL ScsiGetDrivesMask(uint32_t adapter, uint32_t channel, uint32_t target)
{
    return loaded.Get().GetDrivesMask(adapter, channel, target);
}

// Works on its arguments alone and does not touch the loaded library, as does
// ScsiEncodeDriveLabel.
VELDRANE_API StatusCode VELDRANE_CALL ScsiDecodeDriveMask(uint32_t mask, char* text, uint32_t length)
{
    return veldrane::PublicNumber(veldrane::DecodeDriveMask(mask, text, length));
}

// Returns the encoded value directly and not a status code.
VELDRANE_API uint32_t VELDRANE_CALL ScsiEncodeDriveLabel(const char* label)
{
    return veldrane::EncodeDriveLabel(label);
}

} // extern "C"
