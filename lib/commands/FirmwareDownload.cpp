#include "commands/FirmwareDownload.h"

#include "commands/Sequences.h"
#include "host/Host.h"
#include "registry/Families.h"
#include "scsi/CommandBlocks.h"

#include <algorithm>
#include <cstring>

namespace veldrane {

namespace {
// The WRITE BUFFER fields a chunk's number and offset travel in.
constexpr uint64_t kBufferIdLimit = 0x100;
constexpr uint64_t kOffsetLimit = 0x1000000;

bool Chunked(uint32_t flags) { return (flags & (CAP_WB_BUFFER_ID | CAP_WB_OFFSET)) != 0; }

// The capability record of the drive, by the caller's vendor code or by asking
// the drive.
Status DownloadCapabilities(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target,
                            uint32_t vendorCode, CapabilityRecord* record)
{
    if (vendorCode != 0) {
        // An unknown code yields the pattern table's fall-back row and its flags.
        static_cast<void>(tables.GetVendorDefaults(vendorCode, record));
        return status::kOk;
    }
    return tables.InquireCapabilities(adapter, channel, target, record);
}
} // namespace

Status DownloadImage(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target,
                     const DownloadRequest& request, DownloadProgress* progress)
{
    if (progress) progress->lastChunkSent = false;
    if (request.image == nullptr && request.length != 0) return status::kBadArgument;
    if ((adapter.AdapterClassValue() & kClassMask) == ADAPTER_CLASS_IDE) return status::kNoCapability;

    CapabilityRecord record{};
    Status result = DownloadCapabilities(adapter, tables, channel, target, request.vendorCode, &record);
    if (result != status::kOk) return result;
    const uint32_t flags = record.flags;
    if ((flags & CAP_FW_DOWNLOAD) == 0) return status::kNoCapability;

    const bool mylex = (adapter.AdapterClassValue() & kClassMask) == ADAPTER_CLASS_MYLEX;
    const uint32_t chunk = !Chunked(flags) ? request.length : (mylex ? kMylexDownloadChunk : kDownloadChunk);
    if (adapter.BufferCapacity() < chunk) return status::kNoCapability;
    if (request.length != 0 && Chunked(flags)) {
        // The chunk's number and offset must fit their fields; a wrapped one
        // would land in the wrong place of the drive's image.
        const uint64_t chunks = (uint64_t{request.length} + chunk - 1) / chunk;
        if ((flags & CAP_WB_BUFFER_ID) && chunks > kBufferIdLimit) return status::kNoCapability;
        if ((flags & CAP_WB_OFFSET) && (chunks - 1) * chunk >= kOffsetLimit) return status::kNoCapability;
    }
    const WriteBufferMode mode =
        (flags & CAP_WB_MODE7) ? WriteBufferMode::DownloadOffsetsSave : WriteBufferMode::DownloadSave;
    uint8_t* data = adapter.GetBuffer(1);
    if (data == nullptr) return status::kNotEnoughMemory;
    if (request.length == 0) return status::kOk;

    uint32_t counter = 0;
    for (uint64_t offset = 0; offset < request.length; offset += chunk, ++counter) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(chunk, request.length - offset));
        std::memcpy(data, request.image + offset, n);
        const uint8_t bufferId = (flags & CAP_WB_BUFFER_ID) ? static_cast<uint8_t>(counter) : 0;
        const uint32_t bufferOffset = (flags & CAP_WB_OFFSET) ? static_cast<uint32_t>(offset) : 0;
        const Cdb write = WriteBufferCdb(mode, bufferId, bufferOffset, n);
        if (progress) progress->lastChunkSent = offset + chunk >= request.length;
        result = adapter.CommandOut(channel, target, write.bytes.data(), write.length);
        if (result != status::kOk) return result;
    }
    return status::kOk;
}

Status FirmwareDownloadSequence(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target,
                                const DownloadRequest& request)
{
    Host& host = adapter.Context().host;
    // Past the last chunk the drive may reset into the new firmware, and a
    // command cut short by that reset is no failure.
    bool resetExpected = false;
    DownloadProgress progress;
    Status result = adapter.ProbeTarget(channel, target);
    if (result == status::kOk) result = ReadyCheck(adapter, channel, target);
    if (result == status::kOk) {
        result = DownloadImage(adapter, tables, channel, target, request, &progress);
        resetExpected = progress.lastChunkSent;
    }
    if (result == status::kOk) {
        resetExpected = true;
        host.Sleep(kActivationWaitMs);
        result = ReadyCheck(adapter, channel, target);
        for (uint32_t poll = 0; result != status::kOk && poll < kReadyPolls; ++poll) {
            host.Sleep(kReadyPollMs);
            result = ReadyCheck(adapter, channel, target);
        }
    }
    static_cast<void>(adapter.ReleaseTarget()); // the sequence's status stands
    if (result == kResetDuringCommand && resetExpected) return status::kOk;
    return result;
}

} // namespace veldrane
