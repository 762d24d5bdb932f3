/*
 * Carries commands for member disks to the array that owns them. A caller's command is checked,
 * rewritten into the vendor form that names the member, and sent by pass-through to the array's
 * address on the port, so the member's channel and target travel inside the command block and not
 * in the request's address. Both directions share one path and differ only in the data direction
 * flag.
 */
#include "adapters/fiber/FiberArrayAdapter.h"

#include "adapters/DevicePaths.h"
#include "adapters/HostDeviceMap.h"
#include "adapters/PassThrough.h"
#include "adapters/fiber/VendorCommand.h"
#include "ports/PortTable.h"
#include "scsi/CommandBlocks.h"

namespace veldrane {

namespace {
constexpr uint32_t kArrayInitiatorId = 7;
// The request names the array's command as 10 bytes; the array reads all 16.
constexpr uint8_t kRequestCdbLength = 10;
constexpr uint8_t kHighestMember = 0x0F;
} // namespace

FiberArrayAdapter::FiberArrayAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize)
    : PassThroughAdapter(context, port, transferSize)
{
    maxTargets_ = kTargetsPerBus;
    // Fills in the id only when none is known yet, so one already set by the base class stays.
    if (initiatorId_ == kUnknownInitiatorId) initiatorId_ = kArrayInitiatorId;
}

Status FiberArrayAdapter::Open()
{
    if (opened_) return status::kOk;
    if (portNumber_ >= context_.ports.Count()) {
        static_cast<void>(handle_.Close()); // the refusal is what counts
        return status::kBadDevice;
    }
    // Without a map for bus 0 the scan is skipped and the adapter still counts as open.
    if (BusMap(0) != nullptr) ScanBuses(nullptr);
    // Set last, so a refused port leaves the adapter unopened and a later call checks it again.
    opened_ = 1;
    return status::kOk;
}

Status FiberArrayAdapter::ProbeTarget(uint8_t, uint8_t)
{
    char path[kDevicePathRoom];
    // Both address parts are wildcards, since any host device of the port leads to the same array.
    context_.deviceMap.DevicePathFor(static_cast<uint8_t>(portNumber_), kAnyAddressPart, kAnyAddressPart, path,
                                     sizeof path);
    Status result = handle_.Open(path, kAccessRead | kAccessWrite);
    // Only a missing path is translated; every other error of the open reaches the caller as it
    // is.
    return result == status::kFileNotFound ? status::kDirectAccessHandle : result;
}

Status FiberArrayAdapter::CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return Command(channel, target, cdb, cdbLength, true);
}

Status FiberArrayAdapter::CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return Command(channel, target, cdb, cdbLength, false);
}

Status FiberArrayAdapter::Command(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn)
{
    // (target & 0Fh) | (channel << 4) would name another member disk.
    const bool member = channel <= kHighestMember && target <= kHighestMember;
    uint32_t length = 0;
    // An address out of range is handed in as a status to the common check, which also gives the
    // transfer length used below.
    const Status checked = CheckCallerCommand(cdb, cdbLength, kPassThroughMaxCdb, dataIn,
                                              member ? status::kOk : status::kDirectAccessHandle, &length);
    if (checked != status::kOk) return checked;
    uint8_t vendor[kVendorCommandLength];
    // Translation comes before the target is reached, so an operation code without a translation
    // is refused with nothing sent.
    if (!TranslateVendorCommand(cdb, cdbLength, channel, target, vendor)) return status::kInvalidParameter;

    const ScopedTarget reach(*this, channel, target);
    Status result = reach.Reached();
    if (result == status::kOk) {
        // The array answers at the address of the port's first host device;
        // without one (false), at the caller's.
        MemberAddress array{target, channel, static_cast<uint8_t>(portNumber_)};
        // Only the request's address is replaced here; the member's own channel and target are
        // already inside the vendor block.
        static_cast<void>(context_.deviceMap.PortAddress(static_cast<uint8_t>(portNumber_), &array));
        PassThroughRequest request;
        request.pathId = array.channel;
        request.targetId = array.target;
        request.cdbLength = kRequestCdbLength;
        request.cdb = vendor;
        request.cdbBytes = kVendorCommandLength;
        request.dataIn = dataIn;
        request.transferLength = length;
        result = SendPassThrough(request);
    }
    return result;
}

} // namespace veldrane
