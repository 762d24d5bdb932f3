// Self-tests started by SEND DIAGNOSTIC: background tests running over virtual
// time with their progress in the sense data, foreground and default tests,
// aborts, and the results log page (10h).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/CommandSteps.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::Progress;
using testing::RunSteps;
using testing::Sense;
using testing::Step;
using ::veldrane::testing::MachineFor;

// Drives a simulated disk through lists of steps that start, poll, abort and log self-tests. A
// step first moves virtual time on by its milliseconds, then sends one command and checks status,
// sense and data. The steps of a list share one machine, so a running test, the clock and the
// result log carry over from step to step and their order matters. Entry and ResultsPage build the
// expected log page byte by byte, and Results wraps it in a step.
const ByteVector kSelfTestRequestSense = {0x03, 0, 0, 0, 18, 0};
const ByteVector kSelfTestTestUnitReady = {0x00, 0, 0, 0, 0, 0};
// Byte 2 is 0x50, page 10h with the bits for current values. The allocation length 0x0194 is 404
// bytes, exactly the full page: 4 + 20 * (4 + 16).
const ByteVector kResultsPage = {0x4D, 0, 0x50, 0, 0, 0, 0, 0x01, 0x94, 0};
// The self-test code is in the top three bits of byte 1: 0x20 is code 1, 0x40 code 2, 0x80 code 4,
// 0xA0 code 5 and 0xC0 code 6. The default test uses the separate SELFTEST bit 0x04 with code 0.
const ByteVector kBackgroundShort = {0x1D, 0x20, 0, 0, 0, 0};
const ByteVector kBackgroundExtended = {0x1D, 0x40, 0, 0, 0, 0};
const ByteVector kAbort = {0x1D, 0x80, 0, 0, 0, 0};
const ByteVector kForegroundShort = {0x1D, 0xA0, 0, 0, 0, 0};
const ByteVector kForegroundExtended = {0x1D, 0xC0, 0, 0, 0, 0};
const ByteVector kDefaultTest = {0x1D, 0x04, 0, 0, 0, 0};

// A result entry after its parameter header: code and result, segment, power-on
// hours, the address of the first failure, sense key, ASC, ASCQ, vendor byte.
ByteVector Entry(uint8_t codeAndResult, uint16_t hours, uint8_t segment = 0, ByteVector address = ByteVector(8, 0xFF),
                 ByteVector sense = {0, 0, 0})
{
    ByteVector entry(16, 0);
    // The high half is the self-test code and the low half the result, so 0x2F is code 1 still in
    // progress and 0x20 the same test passed.
    entry[0] = codeAndResult;
    entry[1] = segment;
    // Hours are big-endian: 500 is stored as 0x01, 0xF4.
    entry[2] = static_cast<uint8_t>(hours >> 8);
    entry[3] = static_cast<uint8_t>(hours);
    // The default address of eight 0xFF bytes stands for no failure address. Addresses must be 8
    // bytes and sense 3, or the copies would run over the fields behind them.
    std::copy(address.begin(), address.end(), entry.begin() + 4);
    std::copy(sense.begin(), sense.end(), entry.begin() + 12);
    return entry;
}

// Page 10h: its header, then parameters 0001h..0014h, each with control 03h and
// length 10h, the entries given first and the rest zero.
ByteVector ResultsPage(const std::vector<ByteVector>& entries)
{
    // The page length 0x0190 is 400: twenty parameters of 20 bytes each, without these four header
    // bytes.
    ByteVector page = {0x10, 0x00, 0x01, 0x90};
    for (size_t i = 0; i < 20; ++i) {
        page.insert(page.end(), {0x00, static_cast<uint8_t>(i + 1), 0x03, 0x10});
        // The page has its full size however few results there are; entries beyond the twentieth
        // would be left out.
        const ByteVector entry = i < entries.size() ? entries[i] : ByteVector(16, 0);
        page.insert(page.end(), entry.begin(), entry.end());
    }
    return page;
}

Step Results(const char* what, uint64_t advance, const std::vector<ByteVector>& entries)
{
    return Step(what, advance, kResultsPage, {}, 404, 0, {}, ResultsPage(entries));
}

constexpr const char* kSelfTestMachine = R"({"ports": [{"buses": [{"devices": [
    {"target": 0, "type": "disk", "capacityBlocks": 1000,
     "selfTest": {"shortSeconds": 100, "extendedSeconds": 1000, "powerOnHours": 500}}]}]}]})";

// The short test takes 100 seconds, so after 50000 ms the progress is half of 65536, 0x8000.
// REQUEST SENSE reports it with GOOD status, while starting a second test is refused with the same
// sense data. The power-on hours follow virtual time too: 500 at the start, 501 once another
// 3600000 ms have passed.
TEST(SelfTest, BackgroundTestRunsOverVirtualTimeThenLeavesItsResult)
{
    auto machine = MachineFor(kSelfTestMachine);
    ASSERT_TRUE(machine);
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 Results("no results yet", 0, {}),
                 {"the supported pages list the results",
                  0,
                  {0x4D, 0, 0x40, 0, 0, 0, 0, 0x00, 0xFF, 0},
                  {},
                  255,
                  0,
                  {},
                  ByteVector{0x00, 0x00, 0x00, 0x02, 0x00, 0x10}},
                 {"background short test", 0, kBackgroundShort, {}, 0, 0, {}},
                 {"just started", 0, kSelfTestRequestSense, {}, 18, 0, {}, Progress(2, 0x04, 0x09, 0x0000)},
                 {"half way", 50000, kSelfTestRequestSense, {}, 18, 0, {}, Progress(2, 0x04, 0x09, 0x8000)},
                 {"other commands run meanwhile", 0, kSelfTestTestUnitReady, {}, 0, 0, {}},
                 Results("in progress", 0, {Entry(0x2F, 500)}),
                 {"one test at a time", 0, kBackgroundExtended, {}, 0, 2, Progress(2, 0x04, 0x09, 0x8000)},
                 {"done", 50000, kSelfTestTestUnitReady, {}, 0, 0, {}},
                 {"nothing in progress", 0, kSelfTestRequestSense, {}, 18, 0, {}, Sense(0, 0, 0)},
                 Results("passed", 0, {Entry(0x20, 500)}),
                 {"an hour later, the extended test", 3600000, kBackgroundExtended, {}, 0, 0, {}},
                 Results("the most recent first", 1000000, {Entry(0x40, 501), Entry(0x20, 500)}),
             });
}

// The low half of the code byte tells how a test ended: 1 for an abort by SEND DIAGNOSTIC, 2 for
// one cut off by another command such as the format. Foreground tests need no time to pass and are
// logged at once. The control page ends with 0x03E8, the 1000 seconds of the extended test.
TEST(SelfTest, AbortsForegroundAndDefaultTests)
{
    auto machine = MachineFor(kSelfTestMachine);
    ASSERT_TRUE(machine);
    // An abort with nothing running gets the same refusal as a bad field in the command: 0x24 sets
    // SELFTEST beside code 1, and 0x60 is code 3.
    const ByteVector invalidField = Sense(5, 0x24);
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"background short test", 0, kBackgroundShort, {}, 0, 0, {}},
                 {"aborted", 10, kAbort, {}, 0, 0, {}},
                 Results("aborted by SEND DIAGNOSTIC", 0, {Entry(0x21, 500)}),
                 {"nothing left to abort", 0, kAbort, {}, 0, 2, invalidField},
                 {"foreground: done when the status comes", 0, kForegroundShort, {}, 0, 0, {}},
                 {"the default test", 0, kDefaultTest, {}, 0, 0, {}},
                 Results("the default test leaves no result", 0, {Entry(0xA0, 500), Entry(0x21, 500)}),
                 {"a self-test code with SELFTEST", 0, {0x1D, 0x24, 0, 0, 0, 0}, {}, 0, 2, invalidField},
                 {"a reserved code", 0, {0x1D, 0x60, 0, 0, 0, 0}, {}, 0, 2, invalidField},
                 {"a self-test with a parameter list", 0, {0x1D, 0x20, 0, 0, 4, 0}, {0, 0, 0, 0}, 0, 2, invalidField},
                 {"background short test again", 0, kBackgroundShort, {}, 0, 0, {}},
                 {"a format does not wait for it", 0, {0x04, 0, 0, 0, 0, 0}, {}, 0, 0, {}},
                 Results("aborted by the format", 0, {Entry(0x22, 500), Entry(0xA0, 500), Entry(0x21, 500)}),
                 {"the control page tells the extended test's time",
                  0,
                  {0x1A, 0x08, 0x8A, 0, 0xFF, 0},
                  {},
                  255,
                  0,
                  {},
                  ByteVector{0x0F, 0, 0, 0, 0x0A, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8}},
             });
}

TEST(SelfTest, AFailingDriveFailsInTheForegroundAndLogsWhere)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 1000,
         "selfTest": {"result": "failedSegment", "segment": 3, "failureLba": 4660,
                      "sense": {"key": 3, "asc": 17}, "powerOnHours": 7}}]}]}]})");
    ASSERT_TRUE(machine);
    // The command reports the failed self-test with its own sense, key 4 with 3Eh/03h; the
    // described sense, key 3 with 11h, shows up only in the log entry.
    const ByteVector failed = Sense(4, 0x3E, 0x03);
    // Code 6 with result 7 gives 0xC7, and the failure address 4660 is 0x1234. A background run of
    // the short test logs the same failure as 0x27, although its start was answered with GOOD.
    const ByteVector entry = Entry(0xC7, 7, 3, {0, 0, 0, 0, 0, 0, 0x12, 0x34}, {0x03, 0x11, 0x00});
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"foreground extended test", 0, kForegroundExtended, {}, 0, 2, failed},
                 {"the default test fails too", 0, kDefaultTest, {}, 0, 2, failed},
                 Results("where it failed", 0, {entry}),
                 {"in the background it fails silently", 0, kBackgroundShort, {}, 0, 0, {}},
                 Results("and leaves its result", 120000,
                         {Entry(0x27, 7, 3, {0, 0, 0, 0, 0, 0, 0x12, 0x34}, {0x03, 0x11, 0x00}), entry}),
             });
}

TEST(SelfTest, EarlierResultsComeFromTheDescriptionAndTheLogKeepsTwenty)
{
    std::string log;
    for (int i = 0; i < 20; ++i) {
        // Results are described newest first, from 100 hours down to 81, the order in which the
        // page lists them.
        log += std::string(i == 0 ? "" : ", ") + R"({"code": "backgroundShort", "powerOnHours": )" +
               std::to_string(100 - i) + "}";
    }
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "selfTest": {"powerOnHours": 200, "log": [)" +
                              log + "]}}]}]}]}");
    ASSERT_TRUE(machine);
    std::vector<ByteVector> entries;
    for (uint16_t i = 0; i < 20; ++i) entries.push_back(Entry(0x20, static_cast<uint16_t>(100 - i)));
    std::vector<ByteVector> after = {Entry(0xA0, 200)};
    // The new foreground result takes the first place and pushes out the last of the twenty, the
    // one from 81 hours.
    after.insert(after.end(), entries.begin(), entries.end() - 1);
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 Results("as described", 0, entries),
                 {"one more", 0, kForegroundShort, {}, 0, 0, {}},
                 Results("the oldest gone", 0, after),
             });

    // A result may be given by name or by number. The failure without a described sense gets
    // 04h/3Eh/03h, and without an address all 0xFF.
    auto described = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "selfTest": {"log": [
            {"code": "backgroundShort", "result": "failedFirstSegment", "powerOnHours": 300},
            {"code": "foregroundExtended", "result": "passed", "powerOnHours": 200},
            {"code": "backgroundExtended", "result": 2, "powerOnHours": 0}]}}]}]}]})");
    ASSERT_TRUE(described);
    RunSteps(
        *described, "\\\\.\\PhysicalDrive0",
        {
            Results("three results: a failure with the default sense, a pass, an abort without a time stamp", 0,
                    {Entry(0x25, 300, 0, ByteVector(8, 0xFF), {0x04, 0x3E, 0x03}), Entry(0xC0, 200), Entry(0x42, 0)}),
        });
}

// Without a selfTest description only the codes that need no log are accepted: the default test
// and a command that asks for no test. The results page and the control page are refused as
// invalid fields, so a caller can learn from them that self-tests are not supported.
TEST(SelfTest, ADeviceWithoutSelfTestRunsOnlyTheDefaultTest)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [{"target": 0, "type": "disk"}]}]}]})");
    ASSERT_TRUE(machine);
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"the default test", 0, kDefaultTest, {}, 0, 0, {}},
                 {"no test at all", 0, {0x1D, 0, 0, 0, 0, 0}, {}, 0, 0, {}},
                 {"no short test", 0, kBackgroundShort, {}, 0, 2, Sense(5, 0x24)},
                 {"no results page", 0, kResultsPage, {}, 404, 2, Sense(5, 0x24)},
                 {"no control page", 0, {0x1A, 0x08, 0x8A, 0, 0xFF, 0}, {}, 255, 2, Sense(5, 0x24)},
             });
}

} // namespace
} // namespace veldrane::sim
