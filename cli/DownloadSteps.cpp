/*
 * Renders a download for the user: one pair of functions tells the plan, another a failure, each
 * once as text and once as JSON. SegmentWatch stands between them: it hears of each command as the
 * download runs, counts the successes and keeps the failure that FailureText and FailureJson take.
 * LargestImage uses the planning function as a yes-or-no test to find a size limit. Segments are
 * numbered from 1 in the text and from 0 in the JSON.
 */
#include "cli/DownloadSteps.h"

#include "cli/Session.h"
#include "cli/UpdateCommand.h"
#include "common/Status.h"
#include "scsi/SenseNames.h"

#include <cstdio>

namespace veldrane::cli {

namespace {

std::string Hex(const uint8_t* bytes, std::size_t length)
{
    std::string text;
    // Room for the longest piece: a blank, two hex digits and the ending null. Bytes 0x3B and 0x05
    // come out as "3B 05".
    char pair[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += pair;
    }
    return text;
}

std::string CdbText(const Cdb& cdb) { return Hex(cdb.bytes.data(), cdb.length); }

const char* ModeName(WriteBufferMode mode)
{
    return mode == WriteBufferMode::DownloadOffsetsSave ? "download_offsets_save" : "download_save";
}

} // namespace

uint32_t LargestImage(const DownloadTerms& terms)
{
    DownloadPlan plan;
    // One byte is the smallest size tried. Its acceptance also gives the search below a valid
    // lower end.
    if (!terms.Plan(1, &plan).Ok()) return 0;
    uint32_t fits = 1;
    // One above the maximum counts as refused without asking, so the result stays within
    // kMaxImageBytes.
    uint32_t refused = kMaxImageBytes + 1;
    // Bisection: fits has been accepted, refused is too large, and the loop ends when they are
    // neighbours. With a limit of 5 between 1 and 9 it tries 5 (fits), 7 and 6 (refused), and
    // returns 5. This relies on all sizes up to the limit being accepted.
    while (refused - fits > 1) {
        const uint32_t middle = fits + (refused - fits) / 2;
        (terms.Plan(middle, &plan).Ok() ? fits : refused) = middle;
    }
    return fits;
}

Status DownloadTermsOf(const MemberAddress& address, DownloadTerms* terms)
{
    return TheLibrary().FirmwareDownloadTerms(address.adapter, address.channel, address.target, 0, terms);
}

Json PlanJson(const DownloadPlan& plan)
{
    Json segments = Json::array();
    for (std::size_t i = 0; i < plan.segments.size(); ++i) {
        const DownloadSegment& s = plan.segments[i];
        segments.push_back({{"index", i},
                            {"image_offset", s.imageOffset},
                            {"bytes", s.length},
                            {"buffer_id", s.bufferId},
                            {"buffer_offset", s.bufferOffset},
                            {"cdb", CdbText(s.command)}});
    }
    return {{"mode", static_cast<int>(plan.mode)},
            {"mode_name", ModeName(plan.mode)},
            {"chunk_bytes", plan.chunk},
            {"segments", segments}};
}

std::string PlanText(const DownloadPlan& plan)
{
    // The padded columns of a segment row take 61 characters, which leaves room for a command of
    // 32 bytes written in hex, the newline and the ending null.
    char line[160];
    std::snprintf(line, sizeof line, "WRITE BUFFER mode %02Xh (%s), %zu segment%s of at most %u bytes:\n",
                  static_cast<unsigned>(plan.mode),
                  plan.mode == WriteBufferMode::DownloadOffsetsSave ? "download microcode with offsets and save"
                                                                    : "download microcode and save",
                  plan.segments.size(), plan.segments.size() == 1 ? "" : "s", plan.chunk);
    std::string text = line;
    text += "  SEGMENT  IMAGE OFFSET     BYTES  BUFFER ID  BUFFER OFFSET  COMMAND\n";
    for (std::size_t i = 0; i < plan.segments.size(); ++i) {
        const DownloadSegment& s = plan.segments[i];
        std::snprintf(line, sizeof line, "  %7zu  %12u  %8u  %9u  %13u  %s\n", i + 1, s.imageOffset, s.length,
                      s.bufferId, s.bufferOffset, CdbText(s.command).c_str());
        text += line;
    }
    return text;
}

void SegmentWatch::SegmentSent(const DownloadSegment& segment, std::size_t index, std::size_t count, Status result,
                               const SenseData& sense)
{
    if (!result.Ok()) {
        // Later failures do not replace the first one, and a failed segment adds nothing to the
        // counts below.
        if (!failed_) failed_ = Failure{index, count, PublicNumber(result), sense};
        return;
    }
    ++sent_;
    bytes_ += segment.length;
    // The counting comes before this test, so Sent() is right without a terminal too.
    if (terminal_ == nullptr) return;
    // The carriage return goes back over the old line. Both running numbers only grow during a
    // download, so the new text covers the old. With no newline to push it out, the line needs the
    // flush.
    std::fprintf(terminal_, "\rsegment %zu/%zu, %u of %u bytes", index + 1, count, bytes_, imageBytes_);
    std::fflush(terminal_);
    drawn_ = true;
}

void SegmentWatch::Finish()
{
    // drawn_ is set only after writing to the terminal, so this also keeps a null terminal from
    // being used. Clearing it makes a second call do nothing.
    if (!drawn_) return;
    std::fputc('\n', terminal_);
    std::fflush(terminal_);
    drawn_ = false;
}

std::string FailureText(const SegmentWatch::Failure& failure)
{
    std::string text = "segment " + std::to_string(failure.index + 1) + " of " + std::to_string(failure.count) + ": ";
    const char* status = scsi::StatusName(failure.status);
    // A value below 0x100 with a known name is told as a SCSI status; anything else goes to the
    // general status text.
    text +=
        failure.status < 0x100 && std::string(status) != "unknown" ? std::string(status) : StatusText(failure.status);
    if (failure.sense.key) {
        char sense[48];
        std::snprintf(sense, sizeof sense, ", sense key %Xh ", *failure.sense.key);
        text += sense + std::string(scsi::SenseKeyName(*failure.sense.key));
    }
    if (failure.sense.asc) {
        // The text shows a missing qualifier as 00h, while the JSON keeps it apart as null.
        const uint8_t ascq = failure.sense.ascq.value_or(0);
        char codes[32];
        std::snprintf(codes, sizeof codes, ", ASC/ASCQ %02Xh/%02Xh", *failure.sense.asc, ascq);
        text += codes;
        const char* name = scsi::AdditionalSenseName(*failure.sense.asc, ascq);
        if (name != nullptr) text += std::string(" ") + name;
    }
    return text;
}

Json FailureJson(const SegmentWatch::Failure& failure)
{
    Json json = {{"index", failure.index}, {"count", failure.count}, {"status", StatusJson(failure.status)}};
    const char* status = ScsiStatusName(failure.status);
    if (status != nullptr) json["scsi_status"] = status;
    const auto optional = [](const std::optional<uint8_t>& value) { return value ? Json(*value) : Json(nullptr); };
    // Without a sense key the whole object is null, even if an additional code is there; the text
    // tests the two separately.
    json["sense"] = failure.sense.key ? Json{{"key", *failure.sense.key},
                                             {"key_name", scsi::SenseKeyName(*failure.sense.key)},
                                             {"asc", optional(failure.sense.asc)},
                                             {"ascq", optional(failure.sense.ascq)}}
                                      : Json(nullptr);
    return json;
}

} // namespace veldrane::cli
