// Raw commands to a device, in the frame every device-level export shares.
#include "api/Library.h"
#include "common/Status.h"
#include "scsi/CommandBlocks.h"

#include <algorithm>
#include <cstring>

namespace veldrane {

namespace {
constexpr uint32_t kMaxDataLength = 0xC000;
} // namespace

Status Library::IssueDeviceCmd(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb,
                               uint32_t cdbLength, uint8_t* destination, uint32_t destinationLength)
{
    return InDeviceFrame(adapter, [&](Adapter& found) -> Status {
        Status result =
            found.CommandForReply(static_cast<uint8_t>(channel), static_cast<uint8_t>(target), cdb, cdbLength);
        if (result != status::kOk) return result;
        uint32_t n = DataPhaseLength(cdb, cdbLength);
        if (n > destinationLength) n = destinationLength;
        if (n > kMaxDataLength) n = kMaxDataLength;
        if (n > found.BufferCapacity()) n = found.BufferCapacity();
        const uint8_t* data = found.GetBuffer(0);
        if (n && data && destination) std::memcpy(destination, data, n);
        return result;
    });
}

Status Library::SendDeviceData(uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb,
                               uint32_t cdbLength, const uint8_t* source, uint32_t sourceLength)
{
    return InDeviceFrame(adapter, [&](Adapter& found) -> Status {
        uint32_t n = DataPhaseLength(cdb, cdbLength);
        if (sourceLength < n) n = sourceLength;
        // Data beyond the adapter's data area is refused like data beyond the
        // interface's limit.
        if (n > kMaxDataLength || n > found.BufferCapacity()) return status::kDataTooLong;
        uint8_t* data = found.GetBuffer(1);
        if (data == nullptr) return status::kNotEnoughMemory;
        if (n && source) std::memcpy(data, source, n);
        return found.CommandOut(static_cast<uint8_t>(channel), static_cast<uint8_t>(target), cdb, cdbLength);
    });
}

} // namespace veldrane
