/*
 * Sends the image and judges the result by the revision the disk reports afterwards.
 * DownloadAndVerify hands a SegmentWatch to the library's download and reads from it how many
 * segments went and which one failed; if the download got through, ReportedRevision asks the disk
 * by INQUIRY. The answer is held against the carried revision, when known, and the running one.
 * Each path sets the outcome in the document before its single Fail or Finish, which prints it.
 */
#include "cli/Verify.h"

#include "cli/DeviceText.h"
#include "cli/Session.h"
#include "scsi/CommandBlocks.h"
#include "scsi/Layout.h"

#include <cstdio>
#include <optional>

namespace veldrane::cli {

namespace {

// Standard INQUIRY data up to the end of the product revision level.
constexpr uint8_t kInquiryLength = scsi::inquiry::kRevision + scsi::inquiry::kRevisionWidth;

// The revision the disk reports now, asked afresh (the library's device records
// and the port's inquiry cache keep the one seen before).
std::optional<std::string> ReportedRevision(const MemberAddress& address, uint32_t& status)
{
    // The command asks for as many bytes as the buffer holds, so the two lengths must stay the
    // same.
    const Cdb inquiry = InquiryCdb(kInquiryLength);
    uint8_t data[kInquiryLength] = {};
    status = PublicNumber(TheLibrary().IssueDeviceCmd(address.adapter, address.channel, address.target,
                                                      inquiry.bytes.data(), inquiry.length, data, kInquiryLength));
    if (status != 0) return std::nullopt;
    // INQUIRY text fields have a fixed width, are padded with blanks and carry no terminating
    // null, so the length is given and the padding trimmed.
    return Trimmed(std::string(reinterpret_cast<const char*>(data) + scsi::inquiry::kRevision, kRevisionLength));
}

} // namespace

ExitStatus DownloadAndVerify(const MemberAddress& address, const ombrelix::FirmwareImage& image,
                             const Revisions& revisions, std::size_t segments, Report& report)
{
    Json& document = report.Document();
    const std::string disk = AddressText(address);
    report.Text("Downloading the image to " + disk + " ...\n");
    const Streams& io = report.Io();
    // A null stream means no progress line: it would clutter redirected output and break the JSON
    // document.
    SegmentWatch watch(io.outTerminal && !report.IsJson() ? io.out : nullptr, image.length);
    const uint32_t downloaded = PublicNumber(TheLibrary().FirmwareDownload(
        address.adapter, address.channel, address.target, image.bytes.get(), image.length, 0, &watch));
    watch.Finish();
    // These keys are set before the outcome is judged, so failed and successful downloads both
    // carry them.
    document["download_status"] = StatusJson(downloaded);
    document["segments_sent"] = watch.Sent();
    document["segment_count"] = segments;
    if (watch.Failed()) {
        document["outcome"] = "download_failed";
        document["failed_segment"] = FailureJson(*watch.Failed());
        return report.Fail(kExitDownloadFailed, "download_failed",
                           "the download to " + disk + " failed at " + FailureText(*watch.Failed()) +
                               "; the disk did not receive the whole image and the old firmware stays");
    }
    // Here the library failed without the watch naming a segment. With 8 planned, a failure after
    // 0 sent ends here, while a failure after 8 sent goes on to ask the disk.
    if (downloaded != 0 && watch.Sent() < segments) {
        document["outcome"] = "download_failed";
        return report.Fail(kExitDownloadFailed, "download_failed",
                           "the download to " + disk + " failed with status " + StatusText(downloaded) +
                               " before its first segment; the old firmware stays");
    }
    if (downloaded != 0) {
        // Every segment was taken, but the disk did not report ready within the
        // library's wait: what it reports now tells.
        std::fprintf(io.err, "veldrane: %s took the whole image but was not ready after the wait (status %s)\n",
                     disk.c_str(), StatusText(downloaded).c_str());
    }
    uint32_t asked = 0;
    const std::optional<std::string> now = ReportedRevision(address, asked);
    document["reported_revision"] = now ? Json(*now) : Json(nullptr);
    if (!now) {
        document["outcome"] = "unexpected_revision";
        return report.Fail(kExitUnexpected, "revision_unreadable",
                           "downloaded, but " + disk + " does not tell its revision: INQUIRY answered status " +
                               StatusText(asked));
    }
    // With 0004 running and 0005 carried, a report of 0005 is activated, 0004 not active and 0007
    // unexpected. With no carried revision, any change from 0004 counts as activated.
    const bool expected =
        revisions.carried ? SameRevision(*now, *revisions.carried) : !SameRevision(*now, revisions.running);
    if (expected) {
        document["outcome"] = "activated";
        report.Text("activated: " + disk + " runs revision " + *now + "\n");
        return report.Finish(kExitSuccess);
    }
    // Tested after the expected case, so that a forced download of the revision already running
    // counts as activated and not as waiting for a reset.
    if (SameRevision(*now, revisions.running)) {
        document["outcome"] = "not_active";
        return report.Fail(kExitNotActive, "not_active",
                           "downloaded, not yet active: needs a reset or power cycle (" + disk +
                               " still runs revision " + *now + ")");
    }
    // Reached only with a known carried revision: without one, the report either equals the
    // running revision or differs from it, and both cases have returned above.
    document["outcome"] = "unexpected_revision";
    return report.Fail(kExitUnexpected, "unexpected_revision",
                       "unexpected revision: " + disk + " reports revision " + *now + ", neither the old " +
                           revisions.running + " nor the expected " + revisions.carried.value_or("") +
                           "; check the image");
}

} // namespace veldrane::cli
