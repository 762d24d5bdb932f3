/*
 * Runs the drive commands along one course: note the address, ask the library, turn the numeric
 * answer into a name and words through a table, and finish the report. A nonzero library status
 * goes to CommandFailed, which records it and ends the command with kExitLibraryError. RunSelfTest
 * first asks whether the drive has a self-test, then either reads the results log or starts or
 * aborts a test. RunReadiness differs in that it reports the level reached even when the status
 * tells of a failure.
 */
#include "cli/DriveCommands.h"

#include "cli/Session.h"
#include "common/Status.h"

#include <iterator>

namespace veldrane::cli {

namespace {

// The name goes into the JSON document, the words complete a sentence about the drive. In the
// tables below a row's index is the code itself, so rows must not be reordered.
struct Meaning {
    const char* name;
    const char* words;
};

// SMART states as the library reports them.
const Meaning kSmartStates[] = {
    {"no_answer", "gives no failure prediction state"},
    {"no_failure_predicted", "predicts no failure"},
    {"failure_predicted", "PREDICTS ITS FAILURE: back up its data and replace it"},
};

// Readiness levels, each rung adding to the one below.
const Meaning kReadinessLevels[] = {
    {"no_inquiry", "does not answer INQUIRY"},
    {"not_ready", "answers INQUIRY, but TEST UNIT READY fails"},
    {"ready", "is ready (TEST UNIT READY passes)"},
    {"reads", "is ready and passes a read exercise"},
    {"volume", "is ready and carries a volume"},
    {"file_test", "is ready, carries a volume and a file can be written on it"},
};

// The self-test results field of a results log entry (SCSI Primary Commands).
const Meaning kSelfTestResults[] = {
    {"completed", "completed without error"},
    {"aborted_by_command", "aborted by SEND DIAGNOSTIC"},
    {"aborted", "aborted by a reset or another way"},
    {"unknown_error", "did not complete: an unknown error"},
    {"failed_unknown_segment", "failed, in a segment not known"},
    {"failed_first_segment", "failed in its first segment"},
    {"failed_second_segment", "failed in its second segment"},
    {"failed_segment", "failed in a later segment"},
};
// Lies outside the eight rows of kSelfTestResults, so it is handled before the table lookup.
constexpr uint32_t kInProgress = 15;
// The library's own results: entry 0 without any test, an empty later entry.
constexpr uint32_t kNoTestRecorded = 6;
constexpr uint32_t kEmptyEntry = 7;
constexpr uint32_t kResultEntries = 20;
// Put into the result before each call; if it is still there after a successful call, the library
// stored no result.
constexpr uint32_t kUntouched = 0xFFFFFFFFu;

// Self-test codes of SEND DIAGNOSTIC.
constexpr uint32_t kBackgroundShort = 1;
constexpr uint32_t kBackgroundExtended = 2;
constexpr uint32_t kAbortBackground = 4;

// The row count comes from the array's type, so a new row widens the accepted range by itself.
// Readiness level 5 gives the last of six rows, level 6 gives "unknown".
template <std::size_t N>
Meaning MeaningOf(const Meaning (&table)[N], uint32_t value)
{
    return value < N ? table[value] : Meaning{"unknown", "gives an answer this command does not know"};
}

// Builds "<address>: <what> <why>", so what must be a noun phrase that reads well before "failed"
// and "is not supported". It returns the exit status for the caller to pass on.
ExitStatus CommandFailed(Report& report, const MemberAddress& address, const char* what, uint32_t status)
{
    report.Document()["status"] = StatusJson(status);
    const char* scsiStatus = ScsiStatusName(status);
    if (scsiStatus != nullptr) report.Document()["scsi_status"] = scsiStatus;
    // An unsupported operation gets its own error name, so a script can tell it from a command
    // that was tried and failed.
    const bool notSupported = status == SCSI_NOT_SUPPORTED;
    const std::string why = notSupported            ? "is not supported by this drive"
                            : scsiStatus != nullptr ? std::string("failed: the drive answered ") + scsiStatus
                                                    : "failed with status " + StatusText(status);
    return report.Fail(kExitLibraryError, notSupported ? "not_supported" : "command_failed",
                       AddressText(address) + ": " + what + " " + why);
}

// Comes before any library call, so a failure document names the device too.
void Begin(const Arguments& arguments, Report& report)
{
    report.Document()["address"] = AddressJson(arguments.address);
}

Json ResultJson(uint32_t entry, uint32_t code, const Meaning& meaning)
{
    return {{"entry", entry}, {"result", meaning.name}, {"result_code", code}, {"meaning", meaning.words}};
}

ExitStatus SelfTestResults(const Arguments& arguments, Report& report)
{
    const MemberAddress& a = arguments.address;
    Json results = Json::array();
    std::string text;
    for (uint32_t entry = 0; entry < kResultEntries; ++entry) {
        // Set anew for each entry; otherwise the code of the entry before could pass for this
        // one's answer.
        uint32_t code = kUntouched;
        const uint32_t status = PublicNumber(TheLibrary().GetDstResults(a.adapter, a.channel, a.target, entry, &code));
        // A failure at any entry ends the command, and the rows gathered so far are not reported.
        if (status != 0) return CommandFailed(report, a, "reading the self-test results", status);
        if (code == kUntouched) {
            return report.Fail(kExitLibraryError, "malformed_log",
                               AddressText(a) + ": the drive's self-test results log is not one this command reads");
        }
        // Both codes are also rows of kSelfTestResults, so the position decides: 6 ends the list
        // only at entry 0, and 7 only after it. Code 6 at entry 3 is listed as a failure in the
        // second segment.
        if ((entry == 0 && code == kNoTestRecorded) || (entry > 0 && code == kEmptyEntry)) break;
        Meaning meaning =
            code == kInProgress ? Meaning{"in_progress", "is running"} : MeaningOf(kSelfTestResults, code);
        Json row = ResultJson(entry, code, meaning);
        text += "  " + std::to_string(entry) + ": " + meaning.words;
        // The log tells only that a test is running; how far it is takes a second request. If that
        // one fails the row stays, with null in the JSON and no percentage in the text.
        if (code == kInProgress) {
            uint32_t percent = 0;
            const uint32_t progress =
                PublicNumber(TheLibrary().CheckDstSense(a.adapter, a.channel, a.target, &percent));
            row["progress_percent"] = progress == 0 ? Json(percent) : Json(nullptr);
            if (progress == 0) text += ", " + std::to_string(percent) + "% done";
        }
        text += "\n";
        results.push_back(std::move(row));
    }
    // An empty log is a success with an empty array, not an error.
    report.Document()["results"] = results;
    report.Text(results.empty() ? AddressText(a) + ": no self-test recorded\n"
                                : "Self-test results of " + AddressText(a) + ", the latest first:\n" + text);
    return report.Finish(kExitSuccess);
}

ExitStatus StartSelfTest(const Arguments& arguments, Report& report)
{
    const MemberAddress& a = arguments.address;
    const bool abort = arguments.selfTest == SelfTestAction::Abort;
    const bool extended = arguments.selfTest == SelfTestAction::Extended;
    // RunSelfTest has already sent Results elsewhere, so what is neither abort nor extended is
    // taken as a short test.
    const uint32_t code = abort ? kAbortBackground : extended ? kBackgroundExtended : kBackgroundShort;
    const char* name = abort ? "abort" : extended ? "extended" : "short";
    report.Document()["action"] = name;
    const uint32_t status = PublicNumber(TheLibrary().StartDst(a.adapter, a.channel, a.target, code));
    report.Document()["status"] = StatusJson(status);
    if (status != 0) return CommandFailed(report, a, abort ? "aborting the self-test" : "starting a self-test", status);
    // The text for a started test has no newline yet, so that the time estimate can continue the
    // sentence.
    std::string text = abort ? AddressText(a) + ": the self-test running in the background was aborted\n"
                             : AddressText(a) + ": " + name + " self-test started in the background";
    // The estimate is asked for only after an extended test has started. If the drive gives none
    // it is left out, since the test runs all the same.
    if (extended) {
        uint32_t seconds = 0;
        if (PublicNumber(TheLibrary().GetCompletionTime(a.adapter, a.channel, a.target, &seconds)) == 0) {
            report.Document()["completion_seconds"] = seconds;
            text += "; the drive expects it to take " + std::to_string(seconds) + " seconds";
        }
    }
    // The first newline closes the sentence left open above; the abort text already ends with its
    // own.
    if (!abort) text += "\n`veldrane selftest " + AddressText(a) + "` shows its progress and result\n";
    report.Text(text);
    return report.Finish(kExitSuccess);
}

} // namespace

ExitStatus RunSelfTest(const Arguments& arguments, Report& report)
{
    Begin(arguments, report);
    const MemberAddress& a = arguments.address;
    // Asked before reading results and aborting as well as before starting, so a drive without
    // self-tests gets the same answer for each action.
    const uint32_t available = PublicNumber(TheLibrary().IsDstAvail(a.adapter, a.channel, a.target));
    if (available != 0) return CommandFailed(report, a, "the drive self-test", available);
    if (arguments.selfTest == SelfTestAction::Results) return SelfTestResults(arguments, report);
    return StartSelfTest(arguments, report);
}

ExitStatus RunSmart(const Arguments& arguments, Report& report)
{
    Begin(arguments, report);
    const MemberAddress& a = arguments.address;
    uint32_t state = 0;
    const uint32_t status = PublicNumber(TheLibrary().GetSmartState(a.adapter, a.channel, a.target, &state));
    report.Document()["status"] = StatusJson(status);
    if (status != 0) return CommandFailed(report, a, "reading the SMART state", status);
    // A predicted failure still exits with success, because the question was answered. Scripts
    // must look at "state", not at the exit status.
    const Meaning meaning = MeaningOf(kSmartStates, state);
    report.Document()["state"] = meaning.name;
    report.Document()["state_code"] = state;
    report.Text(AddressText(a) + ": the drive " + meaning.words + "\n");
    return report.Finish(kExitSuccess);
}

ExitStatus RunReadiness(const Arguments& arguments, Report& report)
{
    Begin(arguments, report);
    const MemberAddress& a = arguments.address;
    // If the call fails without storing a level, the report shows the lowest rung, no_inquiry.
    uint32_t level = 0;
    const uint32_t status = PublicNumber(TheLibrary().DriveReadiness(a.adapter, a.channel, a.target, &level));
    // Told before the status is checked, so that a failed check still shows how far the drive got.
    const Meaning meaning = MeaningOf(kReadinessLevels, level);
    Json& document = report.Document();
    document["level"] = level;
    document["level_name"] = meaning.name;
    document["status"] = StatusJson(status);
    // A failed TEST UNIT READY carries its additional sense code and qualifier
    // above its status byte (CHECK CONDITION).
    const bool sensed = (status & 0xFFFFu) == 2 && (status >> 16) != 0;
    // Status 0x04020002 has 2 in its low half, and gives asc 4 from the top byte and ascq 2 from
    // the next. A plain 2 has no sense to show.
    if (sensed) document["sense"] = {{"asc", status >> 24}, {"ascq", (status >> 16) & 0xFFu}};
    report.Text(AddressText(a) + ": readiness " + std::to_string(level) + ", the device " + meaning.words + "\n");
    // Adds the error to a document that already holds the level, and turns the exit status into a
    // failure.
    if (status != 0) return CommandFailed(report, a, "the readiness check", status);
    return report.Finish(kExitSuccess);
}

} // namespace veldrane::cli
