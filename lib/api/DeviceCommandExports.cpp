// Raw commands to a device, in the frame every device-level export shares.
// The caller's block, buffer and lengths are checked before the adapter is
// looked up, so a refused call sends nothing.
#include "api/Library.h"
#include "common/Status.h"
#include "scsi/CommandBlocks.h"

#include <algorithm>
#include <cstring>

namespace veldrane {

namespace {
constexpr uint32_t kMaxDataLength = 0xC000;

// A command block is 1 to 16 bytes; its length is checked before any byte of
// it is read.
bool UsableBlock(const uint8_t* cdb, uint32_t cdbLength)
{
    return cdb != nullptr && cdbLength != 0 && cdbLength <= kMaxCdbLength;
}
} // namespace

Status Library::IssueDeviceCmd(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb,
                               uint32_t cdbLength, uint8_t* destination, uint32_t destinationLength)
{
    if (!UsableBlock(cdb, cdbLength)) return status::kBadArgument;
    // Data the device returns must have somewhere to go.
    if (destination == nullptr && destinationLength != 0) return status::kBadArgument;
    return InDeviceFrame(adapter, [&](Adapter& found) -> Status {
        Status result =
            found.CommandForReply(static_cast<uint8_t>(channel), static_cast<uint8_t>(target), cdb, cdbLength);
        if (result != status::kOk) return result;
        const uint32_t n =
            std::min({DataPhaseLength(cdb, cdbLength), destinationLength, kMaxDataLength, found.BufferCapacity()});
        const uint8_t* data = found.GetBuffer(0);
        if (n != 0 && data != nullptr) std::memcpy(destination, data, n);
        return result;
    });
}

Status Library::SendDeviceData(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb,
                               uint32_t cdbLength, const uint8_t* source, uint32_t sourceLength)
{
    if (!UsableBlock(cdb, cdbLength)) return status::kBadArgument;
    if (source == nullptr && sourceLength != 0) return status::kBadArgument;
    const uint32_t announced = DataPhaseLength(cdb, cdbLength);
    // The device takes the whole data phase the block announces: a source
    // shorter than that would send whatever an earlier command left in the
    // data area, so it is refused.
    if (sourceLength < announced) return status::kBadArgument;
    return InDeviceFrame(adapter, [&](Adapter& found) -> Status {
        // Data beyond the adapter's data area is refused like data beyond the
        // interface's limit.
        if (announced > kMaxDataLength || announced > found.BufferCapacity()) return status::kDataTooLong;
        uint8_t* data = found.GetBuffer(1);
        if (data == nullptr) return status::kNotEnoughMemory;
        if (announced != 0) std::memcpy(data, source, announced);
        return found.CommandOut(static_cast<uint8_t>(channel), static_cast<uint8_t>(target), cdb, cdbLength);
    });
}

} // namespace veldrane
