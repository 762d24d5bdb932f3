/*
 * Resolves the drive's terms, plans the image and sends the segments in order through the
 * adapter's data area. The full sequence wraps this in a probe and ready check before and a wait
 * with polling after. DownloadProgress carries back whether the last chunk was reached, which
 * decides if a command cut short by a reset counts as success.
 */
#include "commands/FirmwareDownload.h"

#include "commands/Sequences.h"
#include "host/Host.h"
#include "registry/Families.h"
#include "scsi/Layout.h"

#include <cstring>

namespace veldrane {

Status DownloadTermsOf(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target, uint32_t vendorCode,
                       DownloadTerms* terms)
{
    // Checked before the capability inquiry, so an adapter whose family takes no download is
    // refused without a command being sent.
    if (FamilyOf(adapter.AdapterClassValue()).downloadChunk == 0) return status::kNoCapability;
    CapabilityRecord record{};
    if (vendorCode != 0) {
        // An unknown code (false) yields the pattern table's fall-back row and
        // its flags.
        static_cast<void>(tables.GetVendorDefaults(vendorCode, &record));
    } else {
        const Status found = tables.InquireCapabilities(adapter, channel, target, &record);
        if (found != status::kOk) return found;
    }
    *terms = DownloadTerms{adapter.AdapterClassValue(), record.flags, adapter.BufferCapacity()};
    return status::kOk;
}

Status DownloadImage(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target,
                     const DownloadRequest& request, DownloadProgress* progress)
{
    if (progress) progress->lastChunkSent = false;
    // A null image is accepted with length 0: the plan then has no segments and nothing is copied
    // from it.
    if (request.image == nullptr && request.length != 0) return status::kBadArgument;

    DownloadTerms terms;
    Status result = DownloadTermsOf(adapter, tables, channel, target, request.vendorCode, &terms);
    if (result != status::kOk) return result;
    DownloadPlan plan;
    result = terms.Plan(request.length, &plan);
    if (result != status::kOk) return result;
    uint8_t* data = adapter.GetBuffer(1);
    if (data == nullptr) return status::kNotEnoughMemory;

    for (std::size_t index = 0; index < plan.segments.size(); ++index) {
        const DownloadSegment& segment = plan.segments[index];
        std::memcpy(data, request.image + segment.imageOffset, segment.length);
        // Set before the command goes out, so that a reset cutting short the last chunk itself is
        // already known as expected.
        if (progress) progress->lastChunkSent = index + 1 == plan.segments.size();
        result = adapter.SequenceOut(channel, target, segment.command);
        if (request.observer) {
            // The sense belongs to the command just sent, so it is fetched before another one can
            // replace it. Other statuses give the observer empty sense data.
            const SenseData sense = result == scsi::kCheckCondition ? adapter.LastSense() : SenseData{};
            request.observer->SegmentSent(segment, index, plan.segments.size(), result, sense);
        }
        // Stops at the first failure; later segments are not sent, and lastChunkSent stays false
        // unless this was the last one.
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
        // From here on the whole image has been accepted, so a reset during the ready checks is
        // expected too.
        resetExpected = true;
        host.Sleep(kActivationWaitMs);
        result = ReadyCheck(adapter, channel, target);
        // Any failing status is polled again, not just a reset. At worst the sleeps add up to 10 +
        // 120 × 1 = 130 seconds, with 121 ready checks.
        for (uint32_t poll = 0; result != status::kOk && poll < kReadyPolls; ++poll) {
            host.Sleep(kReadyPollMs);
            result = ReadyCheck(adapter, channel, target);
        }
    }
    static_cast<void>(adapter.ReleaseTarget()); // the sequence's status stands
    // The reset status is forgiven only from the last chunk on. From the probe or from chunk 2 of
    // 4 it is returned as a failure.
    if (result == kResetDuringCommand && resetExpected) return status::kOk;
    return result;
}

} // namespace veldrane
