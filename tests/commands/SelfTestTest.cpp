/*
 * Runs the self-test calls of the library against a simulated disk at port 0, target 1, and
 * compares the public status number, the out value and the exact command bytes the device
 * received. Most tests are tables whose rows each build their own machine, so no row sees
 * another's commands or device state; the running-test case instead keeps one machine and moves
 * its clock. Replies the simulated disk does not give are fed through a ReplyAdapter straight into
 * SelfTestProgress and ExtendedSelfTestTime. Out values start at a marker number, which tells a
 * written zero from a value left alone.
 */
#include "commands/SelfTest.h"

#include "DriveFixture.h"
#include "ReplyAdapter.h"
#include "api/PublicNumber.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::BytesFromHex;
using testing::Commands;
using testing::DeviceCommands;
using testing::kInquiry;
using testing::kSupportedPages;
using testing::OnePort;
using testing::Reply;
using testing::ReplyAdapter;

// No row expects 77 as a real percentage, result or time, so finding it afterwards means the call
// did not write.
constexpr uint32_t kUntouched = 77;
constexpr char kRequestSense[] = "03 00 00 00 FF 00";
// LOG SENSE with 50h in byte 2: page control 01b (cumulative values) over page 10h. The length
// 0194h is 404 bytes, a 4-byte header and twenty entries of 20 bytes.
constexpr char kResultsPage[] = "4D 00 50 00 00 00 00 01 94 00";
// MODE SENSE(6): 08h in byte 1 asks for no block descriptors, and 8Ah in byte 2 is page control
// 10b (default values) over page 0Ah.
constexpr char kControlDefaults[] = "1A 08 8A 00 FF 00";

// Target 1 with the fields given.
std::string Disk(const char* fields)
{
    // The text ends in a comma, so the fields must hold at least one JSON member and no trailing
    // comma of their own.
    std::string disk = R"({"target": 1, "type": "disk", "vendor": "ACMEACME", "product": "DISK", )";
    disk += fields;
    disk += "}";
    return disk;
}

// Status 0 means available and 55555 not available; other numbers are the failure of the page list
// command. A flag outranks what the disk can do: S136 has a self-test here and is still refused,
// without the list being read. 0205h contains neither 0800h nor 0400h, so an unidentified drive
// goes on to the list.
TEST(SelfTestAvailable, ByTheFlagsElseByTheSupportedPages)
{
    // Revision D94N carries flag 0800h, S136 0400h, 8C32 neither; A001 is in
    // no table (fall-back flags 0205h).
    const char* const inquiry = kInquiry;
    const char* const list = kSupportedPages;
    // A failed INQUIRY is not returned; it only leaves the decision to the list. That is why both
    // commands appear even when each fails with host error 31. The list 10h, 2Fh guards against a
    // search that skips its first entry on the assumption that it is page 00h.
    struct Row {
        const char* what;
        const char* fields;
        uint32_t status;
        Commands commands;
    } rows[] = {
        {"flag 0800h", R"("revision": "D94N")", 0, {inquiry}},
        {"flag 0400h", R"("revision": "S136", "selfTest": {})", 55555, {inquiry}},
        {"neither flag, page 10h listed", R"("revision": "8C32", "selfTest": {})", 0, {inquiry, list}},
        {"neither flag, page 10h not listed", R"("revision": "8C32")", 55555, {inquiry, list}},
        {"not identified, page 10h listed", R"("revision": "A001", "selfTest": {})", 0, {inquiry, list}},
        {"not identified, page 10h not listed", R"("revision": "A001")", 55555, {inquiry, list}},
        {"page 10h first in a list without 00h",
         R"("revision": "A001", "logPages": {"0x00": "00 00 00 02 10 2F"})",
         0,
         {inquiry, list}},
        {"INQUIRY answered BUSY: the list decides",
         R"("revision": "D94N", "selfTest": {}, "faults": [{"opcode": "0x12", "busy": true}])",
         0,
         {inquiry, list}},
        {"the list refused",
         R"("revision": "A001", "faults": [{"opcode": "0x4D", "sense": {"key": 5, "asc": 32}}])",
         2,
         {inquiry, list}},
        {"every command failing in the host",
         R"("revision": "D94N", "faults": [{"hostError": 31}])",
         31,
         {inquiry, list}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OnePort drives(Disk(row.fields));
        EXPECT_EQ(PublicNumber(drives.library->IsDstAvail(0, 0, 1)), row.status);
        EXPECT_EQ(DeviceCommands(*drives.machine), row.commands);
        // The adapter's lock must be given back on each path, including the early answer by flag
        // and the failing commands.
        EXPECT_EQ(drives.library->Locks().LockFor(0).Depth(), 0u);
    }
}

// The low three bits of the code land in bits 7 to 5 of CDB byte 1: 2 gives 40h, 6 gives C0h, and
// 9 loses its bit 3 and gives 20h like 1. Clearing bit 0 of the status turns 5 into 4 and leaves 2
// and 8 as they are; 1 would become 0 and read as success, so it stays 1.
TEST(StartSelfTest, SendsTheCodeAndReturnsTheStatusWithBitZeroCleared)
{
    struct Row {
        const char* what;
        const char* fields;
        uint32_t code;
        const char* cdb;
        uint32_t status;
    } rows[] = {
        {"background short", R"("selfTest": {})", 1, "1D 20 00 00 00 00", 0},
        {"background extended", R"("selfTest": {})", 2, "1D 40 00 00 00 00", 0},
        {"code 9 is code 1", R"("selfTest": {})", 9, "1D 20 00 00 00 00", 0},
        {"foreground extended, failing", R"("selfTest": {"result": "failedSecondSegment"})", 6, "1D C0 00 00 00 00", 2},
        {"no self-test", "\"capacityBlocks\": 1000", 1, "1D 20 00 00 00 00", 2},
        {"BUSY", R"("faults": [{"busy": true}])", 1, "1D 20 00 00 00 00", 8},
        // Bit 0 of a host error is cleared, but a failure never becomes 0.
        {"host error 1", R"("faults": [{"hostError": 1}])", 1, "1D 20 00 00 00 00", 1},
        {"host error 5", R"("faults": [{"hostError": 5}])", 1, "1D 20 00 00 00 00", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OnePort drives(Disk(row.fields));
        EXPECT_EQ(PublicNumber(drives.library->StartDst(0, 0, 1, row.code)), row.status);
        // One command exactly, also after BUSY or a host error: a failed start is not repeated.
        EXPECT_EQ(DeviceCommands(*drives.machine), Commands{row.cdb});
    }

    // A target the port reaches only through its inquiry cache: nothing sent.
    OnePort removable(Disk(R"("removable": true, "selfTest": {})"));
    EXPECT_EQ(PublicNumber(removable.library->StartDst(0, 0, 1, 1)), 0x100702u);
    EXPECT_EQ(DeviceCommands(*removable.machine), Commands{});
}

// The percentage is the 16-bit progress times 100 divided by 65536, rounded down: 8000h gives 50
// and FFFFh gives 99, so 100 is not reached. A finished test reads 0, the same as no test running,
// so the percentage alone cannot tell the two apart.
TEST(SelfTestProgress, FollowsARunningTest)
{
    OnePort drives(Disk(R"("selfTest": {"shortSeconds": 120})"));
    Library& library = *drives.library;
    uint32_t percent = kUntouched;
    EXPECT_EQ(PublicNumber(library.CheckDstSense(0, 0, 1, &percent)), 0u);
    EXPECT_EQ(percent, 0u) << "no test running";
    ASSERT_EQ(PublicNumber(library.StartDst(0, 0, 1, 1)), 0u);
    // The steps add up on one clock and depend on their order: 60000, then 119999, then 120000 of
    // the test's 120000 milliseconds.
    struct Step {
        uint64_t advanceMs;
        uint32_t percent;
    } steps[] = {
        {60000, 50}, // progress 8000h
        {59999, 99}, // FFFFh
        {1, 0},      // done: no sense
    };
    for (const Step& step : steps) {
        drives.machine->AdvanceMilliseconds(step.advanceMs);
        percent = kUntouched;
        EXPECT_EQ(PublicNumber(library.CheckDstSense(0, 0, 1, &percent)), 0u);
        EXPECT_EQ(percent, step.percent) << step.advanceMs;
    }
    // One request before the start, the start itself, and one request per step. The call with a
    // null pointer comes after this comparison because it would add to the log.
    EXPECT_EQ(DeviceCommands(*drives.machine),
              (Commands{kRequestSense, "1D 20 00 00 00 00", kRequestSense, kRequestSense, kRequestSense}));
    EXPECT_EQ(PublicNumber(library.CheckDstSense(0, 0, 1, nullptr)), 0u);
}

// On failure the percentage is written as 0, unlike the result and completion time calls, which
// leave their out value alone. A caller has to look at the status to know that the 0 is no
// reading.
TEST(SelfTestProgress, AFailedRequestReadsAsZero)
{
    OnePort drives(Disk(R"("selfTest": {}, "faults": [{"opcode": 3, "hostError": 31}])"));
    uint32_t percent = kUntouched;
    EXPECT_EQ(PublicNumber(drives.library->CheckDstSense(0, 0, 1, &percent)), 31u);
    EXPECT_EQ(percent, 0u);
    EXPECT_EQ(DeviceCommands(*drives.machine), Commands{kRequestSense});
}

// The sense key specific bytes are a progress indication only under NO SENSE
// and NOT READY with SKSV set; otherwise they are something else (a field
// pointer, retry counts) or nothing.
TEST(SelfTestProgress, OnlyAProgressIndicationCounts)
{
    // In these bytes the sense key is in byte 2, SKSV is bit 7 of byte 15 and the progress is in
    // bytes 16 and 17. The cut reply ends at byte 15 with SKSV set, so the length has to be
    // checked as well as the flag.
    struct Row {
        const char* what;
        const char* sense;
        uint32_t percent;
    } rows[] = {
        {"NOT READY, self-test in progress", "70 00 02 00 00 00 00 0A 00 00 00 00 04 09 00 80 80 00", 50},
        {"NO SENSE", "70 00 00 00 00 00 00 0A 00 00 00 00 00 00 00 80 FF FF", 99},
        {"NOT READY without SKSV", "70 00 02 00 00 00 00 0A 00 00 00 00 04 09 00 00 80 00", 0},
        {"ILLEGAL REQUEST, field pointer", "70 00 05 00 00 00 00 0A 00 00 00 00 24 00 00 C0 80 00", 0},
        {"cut before the progress", "70 00 02 00 00 00 00 0A 00 00 00 00 04 09 00 80", 0},
        {"nothing", "", 0},
    };
    for (const Row& row : rows) {
        // The empty machine only supplies the context the adapter is built on. The library is
        // declared first and therefore outlives the adapter.
        auto library = testing::LibraryOver(testing::MachineFor("{}"));
        ReplyAdapter adapter(library->Context());
        // REQUEST SENSE returns sense as ordinary data, so the bytes go into the reply's data and
        // its sense member stays empty.
        adapter.replies[ReplyAdapter::Key(0x03)] = Reply{status::kOk, BytesFromHex(row.sense), {}};
        uint32_t percent = kUntouched;
        EXPECT_EQ(SelfTestProgress(adapter, 0, 1, &percent), status::kOk) << row.what;
        EXPECT_EQ(percent, row.percent) << row.what;
        EXPECT_EQ(adapter.sent, Commands{kRequestSense}) << row.what;
    }
}

TEST(SelfTestResult, EntriesOfTheResultsPage)
{
    const char* const threeResults = R"("selfTest": {"log": [
        {"code": "backgroundShort", "powerOnHours": 990},
        {"code": "foregroundExtended", "powerOnHours": 900, "result": "unknownError"},
        {"code": "backgroundExtended", "powerOnHours": 800, "result": "aborted"}]})";
    // Tests run in the drive's first hour carry time stamp 0.
    const char* const firstHour = R"("selfTest": {"powerOnHours": 0, "log": [
        {"code": "backgroundShort", "powerOnHours": 0, "result": "unknownError"},
        {"code": "foregroundShort", "powerOnHours": 0, "result": "aborted"}]})";
    // Results 0, 2 and 3 come from the entry itself. The others are given by position: 6 for the
    // first entry when no test was ever run, 7 for an entry behind the last result, 8 for an index
    // above 19. The first-hour rows show that a zero time stamp alone must not mark an entry as
    // empty.
    struct Row {
        const char* what;
        const char* fields;
        uint32_t index;
        uint32_t result;
    } rows[] = {
        {"most recent, passed", threeResults, 0, 0},
        {"second, unknown error", threeResults, 1, 3},
        {"third, aborted", threeResults, 2, 2},
        {"behind the last result", threeResults, 3, 7},
        {"the last entry", threeResults, 19, 7},
        {"index 20", threeResults, 20, 8},
        {"index FFFFFFFFh", threeResults, 0xFFFFFFFF, 8},
        {"never a test", R"("selfTest": {})", 0, 6},
        {"never a test, second entry", R"("selfTest": {})", 1, 7},
        {"first hour, most recent", firstHour, 0, 3},
        {"first hour, second", firstHour, 1, 2},
        {"first hour, behind the last result", firstHour, 2, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OnePort drives(Disk(row.fields));
        uint32_t result = kUntouched;
        EXPECT_EQ(PublicNumber(drives.library->GetDstResults(0, 0, 1, row.index, &result)), 0u);
        EXPECT_EQ(result, row.result);
        // The page is read even for index 20 and above, and the status stays 0; only the result
        // reports the bad index.
        EXPECT_EQ(DeviceCommands(*drives.machine), Commands{kResultsPage});
    }
}

// The clock does not move after the start, so the extended test is still running and the newest
// entry reads 15.
TEST(SelfTestResult, ARunningTestIsInProgress)
{
    OnePort drives(Disk(R"("selfTest": {})"));
    ASSERT_EQ(PublicNumber(drives.library->StartDst(0, 0, 1, 2)), 0u);
    uint32_t result = kUntouched;
    EXPECT_EQ(PublicNumber(drives.library->GetDstResults(0, 0, 1, 0, &result)), 0u);
    EXPECT_EQ(result, 15u);
    EXPECT_EQ(PublicNumber(drives.library->GetDstResults(0, 0, 1, 1, nullptr)), 0u);
}

TEST(SelfTestResult, OtherPagesAndFailuresGiveNoResult)
{
    // The page must have its full length of 20 entries, 400 bytes. Three entries give 003Ch, 60
    // bytes, and no result even for index 0, although the status is 0.
    struct Row {
        const char* what;
        const char* fields;
        uint32_t status;
    } rows[] = {
        {"three entries only",
         R"("logPages": {"0x10": "10 00 00 3C )"
         R"(00 01 03 10 21 00 03 E8 00 00 00 00 00 00 00 00 00 00 00 00 )"
         R"(00 02 03 10 21 00 03 E0 00 00 00 00 00 00 00 00 00 00 00 00 )"
         R"(00 03 03 10 21 00 03 D8 00 00 00 00 00 00 00 00 00 00 00 00"})",
         0},
        {"page length 0", R"("logPages": {"0x10": "10 00 00 00"})", 0},
        {"no page 10h", "\"capacityBlocks\": 1000", 2},
        {"BUSY", R"("selfTest": {}, "faults": [{"busy": true}])", 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OnePort drives(Disk(row.fields));
        // Index 20 would give result 8 on a full page. Here it stays untouched too, so the page is
        // judged before the index.
        for (uint32_t index : {0u, 20u}) {
            uint32_t result = kUntouched;
            EXPECT_EQ(PublicNumber(drives.library->GetDstResults(0, 0, 1, index, &result)), row.status);
            EXPECT_EQ(result, kUntouched) << index;
        }
        EXPECT_EQ(DeviceCommands(*drives.machine), (Commands{kResultsPage, kResultsPage}));
    }
}

// The time is the big-endian number in bytes 10 and 11 of the page: 12h 34h gives 1234h. The row
// with differing values expects 16 from the default 0010h, not 32 from the saved 0020h.
TEST(ExtendedSelfTestTime, FromTheControlModePageDefaults)
{
    struct Row {
        const char* what;
        const char* fields;
        uint32_t status;
        uint32_t time;
    } rows[] = {
        {"the self-test's own page", R"("selfTest": {"extendedSeconds": 384})", 0, 384},
        {"a described page", R"("modePages": {"0x0A": "0A 0A 00 00 00 00 00 00 00 00 12 34"})", 0, 0x1234},
        {"defaults differ from the current values",
         R"("modePages": {"0x0A": {"default": "0A 0A 00 00 00 00 00 00 00 00 00 10",
                                  "saved": "0A 0A 00 00 00 00 00 00 00 00 00 20"}})",
         0, 16},
        {"a page too short for the time", R"("modePages": {"0x0A": "0A 02 00 00"})", 0, kUntouched},
        {"no page 0Ah", "\"capacityBlocks\": 1000", 2, kUntouched},
        {"BUSY", R"("selfTest": {}, "faults": [{"opcode": "0x1A", "busy": true}])", 8, kUntouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OnePort drives(Disk(row.fields));
        // An INQUIRY first leaves its data (vendor "ACMEACME" in bytes 8-15)
        // in the adapter's data area.
        const uint8_t inquiry[] = {0x12, 0, 0, 0, 0x60, 0};
        // With a 4-byte header the time would lie at offsets 14 and 15, where the INQUIRY left
        // "ME", 4D45h. Reading past the short page would thus return 19781 instead of leaving the
        // marker.
        ASSERT_EQ(PublicNumber(drives.library->IssueDeviceCmd(0, 0, 1, inquiry, sizeof inquiry, nullptr, 0)), 0u);
        drives.machine->ClearLog();
        uint32_t time = kUntouched;
        EXPECT_EQ(PublicNumber(drives.library->GetCompletionTime(0, 0, 1, &time)), row.status);
        EXPECT_EQ(time, row.time);
        EXPECT_EQ(DeviceCommands(*drives.machine), Commands{kControlDefaults});
    }
}

// Block descriptors, which a drive may send although none were asked for, lie
// between the header and the page.
TEST(ExtendedSelfTestTime, ThePageBehindABlockDescriptor)
{
    auto library = testing::LibraryOver(testing::MachineFor("{}"));
    ReplyAdapter adapter(library->Context());
    // Header byte 3 gives 8 bytes of descriptors, so the page starts at 4 + 8 = 12 and the time at
    // 22, where 01h 80h is 384. Ignoring the descriptor would read offsets 14 and 15 and return 0.
    adapter.replies[ReplyAdapter::Key(0x1A)] =
        Reply{status::kOk, BytesFromHex("17 00 00 08 00 00 03 E8 00 00 02 00 0A 0A 00 00 00 00 00 00 00 00 01 80"), {}};
    uint32_t time = kUntouched;
    EXPECT_EQ(ExtendedSelfTestTime(adapter, 0, 1, &time), status::kOk);
    EXPECT_EQ(time, 384u);
    EXPECT_EQ(adapter.sent, Commands{kControlDefaults});
}

} // namespace
} // namespace veldrane
