/*
 * Sends SCSI commands and SMART queries to one target at a time over the inherited handle_.
 * CommandIn and CommandOut differ only in the direction flag they give to Command, which checks
 * the block, reaches the target through a ScopedTarget and passes a request to SendPassThrough.
 * QuerySmart holds its own ScopedTarget across the version call and both SMART commands, and
 * SmartCommand nests another inside it. The transfer buffer is shared, so a SMART reply has to be
 * read before the next command is built.
 */
#include "adapters/generic/GenericAdapter.h"

#include "adapters/DevicePaths.h"
#include "adapters/HostDeviceMap.h"
#include "adapters/PassThrough.h"
#include "adapters/generic/SmartCommand.h"
#include "common/Status.h"
#include "ports/PortTable.h"
#include "scsi/CommandBlocks.h"
#include "windows/ControlCodes.h"

namespace veldrane {

GenericAdapter::GenericAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize)
    : PassThroughAdapter(context, port, transferSize)
{
    maxTargets_ = kTargetsPerBus;
    // ProbeTarget and Command look targets up in this map, so it is refreshed before either can
    // run.
    context_.deviceMap.UpdateDeviceMap();
}

Status GenericAdapter::Open()
{
    if (opened_) return status::kOk;
    if (portNumber_ >= context_.ports.Count()) return status::kBadDevice;
    // A port without a bus, or without a map for bus 0, skips the scan but still counts as open.
    if (busCount_ >= 1 && BusMap(0) != nullptr) ScanBuses(nullptr);
    opened_ = 1;
    return status::kOk;
}

Status GenericAdapter::ProbeTarget(uint8_t channel, uint8_t target)
{
    const auto port = static_cast<uint8_t>(portNumber_);
    // 255 stands for "any" in the host device map: a caller's bus or target
    // 255 names no device, and must not reach the first one that matches.
    if (channel == kAnyAddressPart || target == kAnyAddressPart) return status::kDirectAccessHandle;
    HostDeviceMap& map = context_.deviceMap;
    if (map.IsRemovableDevice(port, channel, target)) return status::kNotMapped;
    char path[kDevicePathRoom];
    map.DevicePathFor(port, channel, target, path, sizeof path);
    Status result = handle_.Open(path, kAccessRead | kAccessWrite);
    // A missing path gets the same code as an address of 255, so callers see one answer for "no
    // such device"; other errors pass through.
    return result == status::kFileNotFound ? status::kDirectAccessHandle : result;
}

Status GenericAdapter::CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return Command(channel, target, cdb, cdbLength, true);
}

Status GenericAdapter::CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return Command(channel, target, cdb, cdbLength, false);
}

Status GenericAdapter::Command(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn)
{
    uint32_t length = 0;
    // Runs before the target is reached, so a rejected block opens no handle. It also yields the
    // transfer length used below.
    const Status checked = CheckCallerCommand(cdb, cdbLength, kPassThroughMaxCdb, dataIn, status::kOk, &length);
    if (checked != status::kOk) return checked;

    const ScopedTarget reach(*this, channel, target);
    Status result = reach.Reached();
    if (result == status::kOk) {
        PassThroughRequest request;
        request.pathId = channel;
        request.targetId = target;
        request.cdbLength = static_cast<uint8_t>(cdbLength);
        request.cdb = cdb;
        request.cdbBytes = cdbLength;
        request.dataIn = dataIn;
        request.transferLength = length;
        result = SendPassThrough(request);
    }
    // The host's invalid-parameter answer is ambiguous, so the device map settles it: a listed
    // target refused the pass-through, an unlisted one is not there. The test also covers a
    // failure to reach the target.
    if (result == status::kInvalidParameter) {
        const bool known = context_.deviceMap.FindDevice(static_cast<uint8_t>(portNumber_), channel, target);
        result = known ? status::kPassThroughRefused : status::kDirectAccessHandle;
    }
    return result;
}

Status GenericAdapter::QuerySmart(uint8_t channel, uint8_t target, uint32_t* state)
{
    // Set before anything can fail, so each early or failed path leaves "no answer". A null state
    // is allowed.
    if (state) *state = kSmartNoAnswer;
    if (GetBuffer(1) == nullptr) return status::kNotEnoughMemory;
    const ScopedTarget reach(*this, channel, target);
    Status result = reach.Reached();
    if (result == status::kOk) {
        uint8_t version[kSmartVersionLength] = {};
        uint32_t returned = 0;
        // A host without the version call has no SMART path: not an error.
        uint32_t capabilities = 0;
        if (handle_.Control(win::kSmartGetVersion, version, 0, sizeof version, &returned) == status::kOk) {
            capabilities = SmartCapabilities(version, returned);
        }
        if (capabilities & win::kCapSmartCmd) {
            result = SmartCommand(channel, target, win::ata::kSmartEnableOperations);
            // Sent only once enabling has succeeded, since a drive rejects SMART reads while SMART
            // is disabled. SmartCommand resets returned, so the version reply's length cannot
            // carry over.
            if (result == status::kOk) result = SmartCommand(channel, target, win::ata::kSmartReadData, &returned);
            if (result == status::kOk && state) *state = SmartStateOf(RawBuffer(), returned);
        }
    }
    return result;
}

Status GenericAdapter::SmartCommand(uint8_t channel, uint8_t target, uint8_t feature, uint32_t* returned)
{
    if (returned) *returned = 0;
    const uint32_t code = SmartControlCode(feature);
    if (code == 0) return status::kInvalidFunction; // a feature this adapter never sends
    if (GetBuffer(1) == nullptr) return status::kNotEnoughMemory;
    const ScopedTarget reach(*this, channel, target);
    if (reach.Reached() != status::kOk) return reach.Reached();
    uint8_t* raw = RawBuffer();
    // The same buffer is input and output, so the request must be rebuilt for each command.
    BuildSmartCommand(raw, feature);
    return handle_.Control(code, raw, kSmartCommandInLength, kSmartCommandOutLength, returned);
}

} // namespace veldrane
