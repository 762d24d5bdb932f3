// The tracing host over the simulated machine: a library built over it sends
// exactly what it sends without it, and the trace names every command the
// machine logged, in order, with the command block, lengths, status and sense
// the machine's devices answered.
#include "host/trace/TracingHost.h"
#include "RecordingSink.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "scsi/SenseData.h"
#include "sim/RequestText.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"
#include "trace/TraceLine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

using testing::Hex;
using testing::RecordingSink;

// Serves both the JSON descriptions and the firmware image, hence the binary mode. A missing file
// yields an empty string, which the JSON parser would then refuse with an exception.
std::string ExampleText(const std::string& name)
{
    std::ifstream in(std::string(VELDRANE_EXAMPLES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copying char by char into uint8_t keeps each byte's value, even where char is signed: -1 becomes
// FFh.
std::vector<uint8_t> FirmwareImage()
{
    const std::string text = ExampleText("firmware/ST318404-B002.bin");
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A library over the machine, traced into the sink when one is given.
std::unique_ptr<Library> LibraryFor(const std::shared_ptr<sim::Machine>& machine,
                                    const std::shared_ptr<RecordingSink>& sink)
{
    // A null sink leaves the tracing host out altogether, which gives the untraced library that
    // ForwardingChangesNothing compares with. In the traced case the machine is still the host
    // that answers, so its log fills the same way.
    if (!sink) return testing::LibraryOver(machine);
    return std::make_unique<Library>(std::make_shared<TracingHost>(machine, sink));
}

// What the library answered: statuses and the data it returned.
struct Answers {
    // Also holds the counts and the SMART state, mixed in as plain numbers. Two runs are compared
    // entry by entry, so both must push in the same order.
    std::vector<uint32_t> statuses;
    // One hex string for each Issue call, empty when the command moves no data.
    std::vector<std::string> data;
};

// Byte 4 is the allocation length, 36, and must agree with the data length passed along with the
// block.
constexpr uint8_t kInquiry[] = {0x12, 0, 0, 0, 36, 0};
constexpr uint8_t kTestUnitReady[] = {0, 0, 0, 0, 0, 0};
constexpr uint8_t kReadCapacity[] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Sends one command and records both its status and its buffer, even when the command failed. The
// buffer starts as zeros, so bytes the device did not write compare equal between two runs.
void Issue(Library& library, Answers& answers, uint32_t adapter, uint32_t channel, uint32_t target, const uint8_t* cdb,
           uint32_t length, uint32_t dataLength)
{
    std::vector<uint8_t> data(dataLength);
    answers.statuses.push_back(
        PublicNumber(library.IssueDeviceCmd(adapter, channel, target, cdb, length, data.data(), dataLength)));
    answers.data.push_back(Hex(data));
}

// Records only the status, since a download returns no data to the caller.
void Download(Library& library, Answers& answers, uint32_t adapter, uint32_t channel, uint32_t target)
{
    const std::vector<uint8_t> image = FirmwareImage();
    answers.statuses.push_back(PublicNumber(
        library.FirmwareDownload(adapter, channel, target, image.data(), static_cast<uint32_t>(image.size()), 0)));
}

// The lab machine: the plain SCSI port (0), the IDE port (1), the fiber array
// (2), the AMI (3) and Mylex (4) controllers.
Answers RunLab(Library& library)
{
    Answers answers;
    uint32_t adapters = 0;
    uint32_t devices = 0;
    answers.statuses.push_back(PublicNumber(library.CountAllUnits(&adapters, &devices)));
    // Packs two counts into one entry: 5 adapters and 12 devices would give 5012. The two stay
    // distinguishable as long as there are fewer than 1000 devices.
    answers.statuses.push_back(adapters * 1000 + devices);
    Issue(library, answers, 0, 0, 0, kInquiry, sizeof kInquiry, 36);
    Issue(library, answers, 0, 0, 1, kTestUnitReady, sizeof kTestUnitReady, 0);
    Issue(library, answers, 0, 0, 2, kReadCapacity, sizeof kReadCapacity, 8);
    uint32_t smart = 0;
    answers.statuses.push_back(PublicNumber(library.GetSmartState(1, 0, 0, &smart)));
    answers.statuses.push_back(smart);
    Issue(library, answers, 2, 1, 2, kInquiry, sizeof kInquiry, 36);
    Issue(library, answers, 3, 1, 3, kInquiry, sizeof kInquiry, 36);
    Issue(library, answers, 4, 1, 2, kInquiry, sizeof kInquiry, 36);
    // The downloads come after the inquiries, so each inquiry above sees its disk before this run
    // has sent it an image.
    Download(library, answers, 0, 0, 2);
    Download(library, answers, 3, 1, 3);
    return answers;
}

// The IDAC machine: its controller (1) behind its driver and the vendor
// array library.
Answers RunIdac(Library& library)
{
    Answers answers;
    uint32_t count = 0;
    answers.statuses.push_back(PublicNumber(library.CountLogicalDrives(&count)));
    answers.statuses.push_back(count);
    Issue(library, answers, 0, 0, 0, kInquiry, sizeof kInquiry, 36);
    Issue(library, answers, 1, 1, 2, kInquiry, sizeof kInquiry, 36);
    Issue(library, answers, 1, 1, 2, kTestUnitReady, sizeof kTestUnitReady, 0);
    Download(library, answers, 1, 1, 2);
    return answers;
}

// Ties a machine description to the run written for it. The adapter, channel and target numbers in
// a run are fixed for that one description, so the two cannot be mixed.
struct Scenario {
    const char* example;
    Answers (*run)(Library&);
};
// A third scenario also needs its own set of kinds in EveryCommandOfTheMachineLogIsTracedInOrder,
// which treats everything other than lab.json as the IDAC machine.
const Scenario kScenarios[] = {{"lab.json", RunLab}, {"idac.json", RunIdac}};

// Describes every request, whatever its operation, whereas ExpectTraceMatchesLog looks only at
// control and library calls. Comparing these lines therefore also covers the requests that leave
// no command in the trace.
std::vector<std::string> LogLines(const sim::Machine& machine)
{
    std::vector<std::string> lines;
    for (const sim::Request& request : testing::WholeLog(machine)) lines.push_back(sim::DescribeRequest(request));
    return lines;
}

// Every traced command against the machine's log of control calls and array
// library calls, one for one and in order.
void ExpectTraceMatchesLog(const std::vector<TracedCommand>& commands, const sim::Machine& machine)
{
    // The log reduced to the two operations that are traced; after that, position i in the trace
    // must be position i here.
    std::vector<sim::Request> logged;
    for (const sim::Request& request : testing::WholeLog(machine)) {
        if (request.operation == sim::Operation::Control || request.operation == sim::Operation::LibraryCall) {
            logged.push_back(request);
        }
    }
    // Must stop the function, because the loop uses the trace's index on the log. It ends only
    // this helper, and the calling test goes on after it.
    ASSERT_EQ(commands.size(), logged.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        const TracedCommand& command = commands[i];
        const sim::Request& request = logged[i];
        SCOPED_TRACE("command " + std::to_string(i) + ": " + sim::DescribeRequest(request) + "\n  " +
                     TraceText(command));
        // Library calls are compared by function name and result and then left, since the control
        // code, sizes and block below do not apply to them.
        if (request.operation == sim::Operation::LibraryCall) {
            EXPECT_EQ(command.kind, TraceKind::ArrayLibrary);
            EXPECT_EQ(command.path, "AfaApi.dll");
            EXPECT_EQ(command.call, request.name);
            // The result is optional in the trace and is compared only when one was recorded.
            if (command.result) {
                EXPECT_EQ(*command.result, request.result);
            }
            continue;
        }
        EXPECT_EQ(command.path, request.path);
        EXPECT_EQ(command.code, request.code);
        EXPECT_EQ(command.inSize, request.inSize);
        EXPECT_EQ(command.outSize, request.outSize);
        EXPECT_EQ(command.result, request.result);
        EXPECT_EQ(command.returned, request.returned);
        if (command.kind == TraceKind::PassThrough && command.cdb.size() == 10 && request.command.size() == 16) {
            // The fiber array reads its vendor commands' whole 16-byte field;
            // the request names 10 of them.
            EXPECT_EQ(Hex(command.cdb), Hex(sim::Bytes(request.command.begin(), request.command.begin() + 10)));
        } else {
            // Covers commands without a block as well: if the trace has none, the log must have
            // none.
            EXPECT_EQ(Hex(command.cdb), Hex(request.command));
        }
        // For these two kinds the comparison ends with path, code, sizes, result, returned count
        // and block; direction and data length are not checked against the log.
        if (command.kind == TraceKind::Smart || command.kind == TraceKind::Control) continue;
        // The trace and the machine have separate direction types, so they are compared by name.
        EXPECT_STREQ(TraceDirectionName(command.direction), sim::DirectionName(request.direction));
        EXPECT_EQ(command.dataLength, request.transferLength);
    }
}

// Neither the sink nor the log is cleared here, so the match starts with the first command the
// library sends and includes whatever it sends to find its adapters.
TEST(TracingHost, EveryCommandOfTheMachineLogIsTracedInOrder)
{
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.example);
        auto machine = testing::ExampleMachine(scenario.example);
        auto sink = std::make_shared<RecordingSink>();
        auto library = LibraryFor(machine, sink);
        scenario.run(*library);
        const std::vector<TracedCommand> commands = sink->Commands();
        ExpectTraceMatchesLog(commands, *machine);
        // Every kind the machine's families send shows up.
        std::set<TraceKind> kinds;
        for (const TracedCommand& command : commands) kinds.insert(command.kind);
        // Compared as a whole set: a kind that never appears fails the test, and so does one that
        // should not be there.
        const std::set<TraceKind> expected =
            std::string(scenario.example) == "lab.json"
                ? std::set<TraceKind>{TraceKind::PassThrough, TraceKind::AmiMiniport, TraceKind::MylexMiniport,
                                      TraceKind::Smart, TraceKind::Control}
                : std::set<TraceKind>{TraceKind::PassThrough, TraceKind::IdacRequest, TraceKind::ArrayLibrary,
                                      TraceKind::Control};
        EXPECT_EQ(kinds, expected);
    }
}

// Each side gets its own machine built from the same description, because a run leaves its
// requests, and its downloads, behind in the machine it used. Equal answers show that the caller
// notices nothing, and equal logs show that the machine was sent the same requests.
TEST(TracingHost, ForwardingChangesNothing)
{
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.example);
        auto plainMachine = testing::ExampleMachine(scenario.example);
        auto tracedMachine = testing::ExampleMachine(scenario.example);
        auto plain = LibraryFor(plainMachine, nullptr);
        auto traced = LibraryFor(tracedMachine, std::make_shared<RecordingSink>());
        const Answers expected = scenario.run(*plain);
        const Answers answered = scenario.run(*traced);
        EXPECT_EQ(answered.statuses, expected.statuses);
        EXPECT_EQ(answered.data, expected.data);
        EXPECT_EQ(LogLines(*tracedMachine), LogLines(*plainMachine));
    }
}

// A description with a TEST UNIT READY fault on one disk: unit attention,
// power on occurred (SPC: sense key 6, ASC/ASCQ 29h/01h).
std::shared_ptr<sim::Machine> WithUnitAttention(const char* example, const std::string& where, uint32_t channel,
                                                uint32_t target)
{
    nlohmann::json description = nlohmann::json::parse(ExampleText(example));
    // The fault is tied to opcode 0, TEST UNIT READY, the command that the tests below issue.
    const nlohmann::json fault = {{"opcode", 0}, {"sense", {{"key", 6}, {"asc", 0x29}, {"ascq", 1}}}};
    bool placed = false;
    for (nlohmann::json& disk : description.at(nlohmann::json::json_pointer(where))) {
        // A disk entry may leave out its channel, which then counts as 0; the target must be
        // present, or at() throws.
        if (disk.value("channel", 0u) == channel && disk.at("target") == target) {
            // Replaces any faults the example already gives this disk.
            disk["faults"] = nlohmann::json::array({fault});
            placed = true;
        }
    }
    // Catches a row whose channel and target match no disk, which would otherwise show up only
    // later as a command that succeeds. It cannot be an ASSERT, since those need a function
    // returning void.
    EXPECT_TRUE(placed) << where;
    return testing::MachineFor(description.dump());
}

TEST(TracingHost, CheckConditionIsTracedWithItsSenseOnEveryFamily)
{
    const struct {
        const char* what;
        const char* example;
        const char* where; // the disks' list in the description
        uint32_t adapter;
        uint32_t channel;
        uint32_t target;
        TraceKind kind;
        // Null where the row makes no claim about the path; the check below is then skipped.
        const char* path;
    } rows[] = {
        {"SCSI port", "lab.json", "/ports/0/buses/0/devices", 0, 0, 1, TraceKind::PassThrough, "\\\\.\\PhysicalDrive1"},
        {"fiber array", "lab.json", "/ports/2/controller/members", 2, 1, 2, TraceKind::PassThrough, nullptr},
        {"AMI", "lab.json", "/ports/3/controller/members", 3, 1, 3, TraceKind::AmiMiniport, "\\\\.\\SCSI3:"},
        {"Mylex", "lab.json", "/ports/4/controller/members", 4, 1, 2, TraceKind::MylexMiniport, "\\\\.\\SCSI4:"},
        {"IDAC", "idac.json", "/ports/1/controller/members", 1, 1, 2, TraceKind::IdacRequest, "\\\\.\\ZQN0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = WithUnitAttention(row.example, row.where, row.channel, row.target);
        ASSERT_TRUE(machine);
        auto sink = std::make_shared<RecordingSink>();
        auto library = LibraryFor(machine, sink);
        testing::OpenAdapterQuietly(*library, *machine, row.adapter);
        // Drops what opening the adapter sent. The comparison below then holds only if the
        // machine's log starts at the same point as the trace.
        sink->Clear();
        EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(row.adapter, row.channel, row.target, kTestUnitReady,
                                                       sizeof kTestUnitReady, nullptr, 0)),
                  2u);
        ExpectTraceMatchesLog(sink->Commands(), *machine);
        // A named copy, because Commands() returns by value: the two iterators below must come
        // from one vector that outlives the search.
        const std::vector<TracedCommand> commands = sink->Commands();
        // Searches from the end for the last command that has a block, so commands sent before it,
        // or without a block, do not matter.
        auto unitReady = std::find_if(commands.rbegin(), commands.rend(),
                                      [](const TracedCommand& command) { return !command.cdb.empty(); });
        ASSERT_NE(unitReady, commands.rend());
        EXPECT_EQ(unitReady->kind, row.kind);
        if (row.path) {
            EXPECT_EQ(unitReady->path, row.path);
        }
        // The control call itself succeeded; the disk's complaint is in the status byte, 2 for
        // CHECK CONDITION. The trace keeps the two apart.
        EXPECT_EQ(unitReady->result, 0u);
        EXPECT_EQ(unitReady->status, 2u);
        // Decodes the traced bytes rather than comparing them raw, so the check does not depend on
        // how many sense bytes a family returns.
        const SenseData sense = ReadSenseData(unitReady->sense.data(), static_cast<uint32_t>(unitReady->sense.size()));
        EXPECT_EQ(sense.format, SenseFormat::Fixed);
        EXPECT_EQ(sense.key, 6);
        EXPECT_EQ(sense.asc, 0x29);
        EXPECT_EQ(sense.ascq, 1);
    }
}

TEST(TracingHost, PlainCheckConditionAsTextAndJson)
{
    auto machine = WithUnitAttention("lab.json", "/ports/0/buses/0/devices", 0, 1);
    auto sink = std::make_shared<RecordingSink>();
    auto library = LibraryFor(machine, sink);
    testing::OpenAdapterQuietly(*library, *machine, 0);
    sink->Clear();
    EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(0, 0, 1, kTestUnitReady, sizeof kTestUnitReady, nullptr, 0)), 2u);
    std::vector<TracedCommand> commands = sink->Commands();
    // Exactly one command: a CHECK CONDITION must not lead to a retry or a separate REQUEST SENSE
    // call.
    ASSERT_EQ(commands.size(), 1u);
    TracedCommand& command = commands[0];
    // Real times differ from run to run, so fixed ones are put in before the whole line is
    // compared.
    command.start = std::chrono::microseconds(12345);
    command.elapsed = std::chrono::microseconds(212);
    EXPECT_EQ(TraceText(command), "12.345 ms  \\\\.\\PhysicalDrive1 0:1:0  TEST UNIT READY  00 00 00 00 00 00  none 0  "
                                  "CHECK CONDITION  UNIT ATTENTION 29/01 POWER ON OCCURRED  moved 0  0.212 ms");
    const nlohmann::json json = nlohmann::json::parse(TraceJson(command));
    EXPECT_EQ(json.at("sense_key"), 6);
    EXPECT_EQ(json.at("asc_name"), "POWER ON OCCURRED");
    EXPECT_EQ(json.at("status_name"), "CHECK CONDITION");
}

TEST(TracingHost, CommandsFromSeveralThreadsAreEachTracedOnce)
{
    auto machine = testing::ExampleMachine("lab.json");
    auto sink = std::make_shared<RecordingSink>();
    auto library = LibraryFor(machine, sink);
    // Finds the adapters on this thread first, so that clearing the log and the sink removes those
    // commands and the threads add only their own.
    ASSERT_EQ(library->Adapters().BuildAdapters(), status::kOk);
    machine->ClearLog();
    sink->Clear();
    // Four disks on three adapters: the first two share adapter 0, so the test has threads
    // competing for one adapter as well as working on different ones.
    const struct {
        uint32_t adapter, channel, target;
    } disks[] = {{0, 0, 0}, {0, 0, 1}, {3, 1, 3}, {4, 1, 2}};
    std::vector<std::thread> threads;
    for (const auto& disk : disks) {
        // The disk is captured by value, as the loop variable is gone before the thread ends. The
        // library is captured by reference, which is valid because all threads are joined below.
        threads.emplace_back([&library, disk] {
            uint8_t data[36];
            for (int i = 0; i < 20; ++i) {
                EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(disk.adapter, disk.channel, disk.target, kInquiry,
                                                               sizeof kInquiry, data, sizeof data)),
                          0u);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The sink hears each command after it returned, so threads may swap
    // neighbours: the same commands, counted by path and block.
    std::multiset<std::string> traced;
    // A multiset keeps repeats, so a command traced twice or lost changes a count even though the
    // order is ignored.
    for (const TracedCommand& command : sink->Commands()) traced.insert(command.path + " " + Hex(command.cdb));
    std::multiset<std::string> logged;
    for (const sim::Request& request : testing::RequestsOf(*machine, sim::Operation::Control)) {
        logged.insert(request.path + " " + Hex(request.command));
    }
    EXPECT_EQ(traced, logged);
    // Equal multisets could both be empty; this shows that the 20 inquiries of one thread really
    // arrived, each traced once.
    EXPECT_EQ(traced.count("\\\\.\\SCSI3: 12 00 00 00 24 00"), 20u);
}

} // namespace
} // namespace veldrane
