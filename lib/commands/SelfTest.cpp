/*
 * Sends the SCSI commands behind a drive's self-test and decodes their replies. The readers share
 * one path: send through SequenceIn, take the reply from the adapter's data area with ReplyBytes,
 * check its shape, then write the out value if the caller gave a place for it. The next command
 * reuses that area, so each reply is decoded before anything else is sent. A malformed log or mode
 * page still returns the command's good status, with the out value left untouched.
 */
#include "commands/SelfTest.h"

#include "capability/CapabilityRecord.h"
#include "commands/DriveData.h"
#include "commands/SupportedPages.h"
#include "common/Bytes.h"
#include "scsi/CommandBlocks.h"
#include "scsi/Layout.h"
#include "scsi/LogPageHeader.h"
#include "scsi/ModeHeader.h"
#include "scsi/SenseData.h"

#include <optional>
#include <span>

namespace veldrane {

namespace {

// REQUEST SENSE: as much sense data as the one-byte allocation takes.
constexpr uint8_t kSenseAllocation = 0xFF;
constexpr uint32_t kPercent = 100;
// Sense data gives progress as a fraction of 65536: 0x8000 becomes 50 percent, and 0xFFFF becomes
// 99, so 100 is not reached.
constexpr uint32_t kProgressScale = 0x10000;

// LOG SENSE of page 10h: the header and twenty 20-byte entries.
constexpr uint32_t kResultsPageLength = kSelfTestLogEntries * scsi::selftest::kParameterSize;
constexpr uint32_t kResultsAllocation = scsi::logpage::kPageHeader + kResultsPageLength;
constexpr uint8_t kResultMask = 0x0F;
constexpr std::size_t kPowerOnHoursWidth = 2;

// MODE SENSE(6) of page 0Ah, block descriptors disabled, default values. The
// completion time is page bytes 10-11.
constexpr uint8_t kControlPage = 0x0A;
constexpr uint32_t kCompletionTime = 10;
constexpr uint32_t kCompletionTimeWidth = 2;
// The length byte of a mode page does not count the page's own header, so reaching byte 11 takes a
// stated length of at least 10 + 2 - 2 = 10.
constexpr uint32_t kMinControlPageLength = kCompletionTime + kCompletionTimeWidth - scsi::mode::kPageHeader;

} // namespace

Status SelfTestAvailable(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target)
{
    CapabilityRecord record{};
    const Status lookup = tables.InquireCapabilities(adapter, channel, target, &record);
    // The record starts zeroed, so a lookup that fills in no flags falls through to the log page
    // list. Any other lookup failure is dropped rather than returned, and the drive is asked
    // instead.
    if (lookup == status::kOk || lookup == status::kNoCapability) {
        // Absent is tested first and wins should both flags be set.
        if (record.flags & CAP_DST_ABSENT) return status::kScsiNotSupported;
        if (record.flags & CAP_DST_PRESENT) return status::kOk;
    }
    bool listed = false;
    const Status result = LogPageListed(adapter, channel, target, scsi::logpage::kSelfTestResultsPage, &listed);
    if (result != status::kOk) return result;
    return listed ? Status(status::kOk) : Status(status::kScsiNotSupported);
}

Status StartSelfTest(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t code)
{
    // The cast keeps the low byte of the code, so 0x102 is passed on as 2.
    const Cdb start = SendDiagnosticCdb(static_cast<uint8_t>(code), false);
    return adapter.SequenceIn(channel, target, start);
}

Status SelfTestProgress(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t* percent)
{
    const Status result = adapter.SequenceIn(channel, target, RequestSenseCdb(kSenseAllocation));
    uint32_t done = 0;
    if (result == status::kOk) {
        uint32_t available = 0;
        const uint8_t* data = ReplyBytes(adapter, kSenseAllocation, &available);
        const SenseData sense = ReadSenseData(data, available);
        if (sense.progress) done = *sense.progress * kPercent / kProgressScale;
    }
    // Unlike the other readers here, this one writes its value after a failed command too, as 0;
    // callers need the status to tell that from a test at its start.
    if (percent) *percent = done;
    return result;
}

Status SelfTestResult(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t index, uint32_t* result)
{
    const Cdb sense =
        LogSenseCdb(LogPageControl::CurrentCumulative, scsi::logpage::kSelfTestResultsPage, 0, kResultsAllocation);
    const Status sent = adapter.SequenceIn(channel, target, sense);
    if (sent != status::kOk) return sent;
    uint32_t available = 0;
    const uint8_t* data = ReplyBytes(adapter, kResultsAllocation, &available);
    const std::optional<LogPageHeader> header = ReadLogPageHeader(data, available);
    // The stated length must be exactly 400 and 400 bytes must really have arrived. The entry
    // arithmetic below relies on this: the last entry starts at 19 × 20 = 380 and ends at 400.
    if (!header || header->pageCode != scsi::logpage::kSelfTestResultsPage || header->subpageCode != 0 ||
        header->pageLength != kResultsPageLength || header->parameters.size() < kResultsPageLength) {
        return sent;
    }
    // Stands for an index of 20 or more. The index is looked at after the exchange, so a refused
    // command is reported first whatever the index.
    uint32_t answer = kSelfTestNoEntry;
    if (index < kSelfTestLogEntries) {
        const uint8_t* entry = header->parameters.data() + index * scsi::selftest::kParameterSize;
        const uint8_t codeAndResult = entry[scsi::selftest::kCodeAndResult];
        // An entry never used is zero: no self-test code, no result, no time.
        const bool unused =
            codeAndResult == 0 && ReadBe(entry + scsi::selftest::kPowerOnHours, kPowerOnHoursWidth) == 0;
        if (!unused) {
            // The low four bits are the result: 0x25 gives 5. A test that ended with result 0
            // still has a non-zero code, as in 0x20, and so is not taken for an unused entry.
            answer = codeAndResult & kResultMask;
        } else {
            answer = index == 0 ? kSelfTestNeverRun : kSelfTestUnusedEntry;
        }
    }
    if (result) *result = answer;
    return sent;
}

Status ExtendedSelfTestTime(Adapter& adapter, uint8_t channel, uint8_t target, uint32_t* seconds)
{
    const Cdb sense = ModeSense6Cdb(true, ModePageControl::Default, kControlPage, kModeSense6Allocation);
    const Status sent = adapter.SequenceIn(channel, target, sense);
    if (sent != status::kOk) return sent;
    uint32_t available = 0;
    const uint8_t* data = ReplyBytes(adapter, kModeSense6Allocation, &available);
    const std::optional<ModeHeader> header = ReadModeHeader6(data, available);
    if (!header) return sent;
    // A drive may send a block descriptor although none was asked for: the
    // page is where the header says.
    const std::span<const uint8_t> page = header->pages;
    // Bytes 0 to 11 must be present before the page code, the length and the time are read.
    if (page.size() < kCompletionTime + kCompletionTimeWidth) return sent;
    // The mask drops the flag bits that share the byte with the page code.
    if ((page[scsi::mode::kPageCode] & scsi::mode::kPageCodeMask) != kControlPage ||
        page[scsi::mode::kPageLength] < kMinControlPageLength) {
        return sent;
    }
    // Big-endian: bytes 0E 10 give 3600 seconds.
    if (seconds) *seconds = ReadBe(page.data() + kCompletionTime, kCompletionTimeWidth);
    return sent;
}

} // namespace veldrane
