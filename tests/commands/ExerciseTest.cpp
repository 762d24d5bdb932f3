// The target exercise: the reads of one round, which targets a round takes,
// the loop's time on the virtual clock and a stop request from another thread.
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "commands/Sequences.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::CommandsSent;
using testing::LibraryOver;
using testing::MachineFor;
using testing::OpenAdapterQuietly;
using testing::RequestsOf;

constexpr uint8_t kRead6 = 0x08;

// Bus 0: disks at 0 and 1, a tape at 2, the initiator at 7 (and a disk that
// claims id 7 as well); bus 1: a tape only. Disk 1 has fewer blocks than the
// exercise reads.
constexpr char kMachine[] = R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [
  {"devices": [
    {"target": 0, "type": "disk", "capacityBlocks": 100000},
    {"target": 1, "type": "disk", "capacityBlocks": 500},
    {"target": 2, "type": "tape"},
    {"target": 7, "type": "disk", "capacityBlocks": 100000}]},
  {"devices": [{"target": 0, "type": "tape"}]}]}]})";

TEST(Exercise, OneTargetReadsFourBlocksAtEachStep)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    ASSERT_EQ(ExerciseTarget(*adapter, 0, 0), status::kOk);
    // 49152 bytes: 96 blocks, 4 at each of 204h, 304h, ... 1904h.
    std::vector<std::string> expected;
    for (int k = 2; k <= 0x19; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "08 00 %02X 04 04 00", k);
        expected.push_back(text);
    }
    EXPECT_EQ(CommandsSent(*machine), expected);
}

TEST(Exercise, TargetsOfARound)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    struct Row {
        const char* what;
        uint16_t mask;
        uint32_t status;
        size_t reads;
    } rows[] = {
        {"one passes, one fails: passed", 0x0003, 0, 24 + 1},
        {"only the failing one: its status", 0x0002, 2, 1},
        {"the initiator id is skipped", 0x0080, 0, 0},
        {"none", 0x0000, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        machine->ClearLog();
        EXPECT_EQ(PublicNumber(ExerciseTargets(*adapter, 0, row.mask)), row.status);
        EXPECT_EQ(CommandsSent(*machine, kRead6).size(), row.reads);
    }
}

TEST(Exercise, LoopRunsForTheTimeFactor)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    // 300 rounds of 73 requests each: more than a machine keeps by default.
    machine->KeepRequests(30000);
    const uint32_t start = machine->WallSeconds();
    // Target 0 alone: rounds 100 ms apart for 30 seconds.
    EXPECT_EQ(PublicNumber(library->ExerciseTargets(0, 0, 0, 1)), 0u);
    EXPECT_EQ(machine->WallSeconds() - start, 30u);
    const std::vector<sim::Request> sleeps = RequestsOf(*machine, Operation::Sleep);
    ASSERT_EQ(sleeps.size(), 300u);
    EXPECT_EQ(sleeps.front().milliseconds, 100u);
    EXPECT_EQ(CommandsSent(*machine, kRead6).size(), 300u * 24);
    EXPECT_EQ(library->Adapters().exerciseRunning.load(), 0u);
}

TEST(Exercise, LoopEndsAtOnce)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    struct Row {
        const char* what;
        uint32_t adapter, bus, target, factor;
        uint32_t status;
    } rows[] = {
        {"bus the adapter does not have", 0, 2, 255, 1, ERROR_DEV_NOT_EXIST},
        {"bus without disks", 0, 1, 255, 1, 0},
        {"target that is no disk", 0, 0, 2, 1, 0},
        {"target beyond 15", 0, 0, 16, 1, 0},
        {"negative time factor", 0, 0, 0, 0x80000000u, 0},
        {"failing round", 0, 0, 1, 1, 2},
        {"no such adapter", 5, 0, 255, 1, ERROR_BAD_DEVICE},
        {"stop request for no such adapter", 5, 0, 255, 0, ERROR_BAD_DEVICE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenAdapterQuietly(*library, *machine);
        EXPECT_EQ(PublicNumber(library->ExerciseTargets(row.adapter, row.bus, row.target, row.factor)), row.status);
        EXPECT_LE(CommandsSent(*machine, kRead6).size(), 1u);
        EXPECT_EQ(library->Adapters().exerciseRunning.load(), 0u);
    }
}

TEST(Exercise, StopRequestFromAnotherThread)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    // An exercise of about 2 years of virtual time, which only a stop ends.
    auto running = std::async(std::launch::async, [&] { return library->ExerciseTargets(0, 0, 255, 0x7FFFFFFF); });
    while (library->Adapters().exerciseRunning.load() == 0) std::this_thread::yield();
    // The stop takes no lock, so it returns while the exercise holds it.
    EXPECT_EQ(PublicNumber(library->ExerciseTargets(0, 0, 0, 0)), 0u);
    ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(running.get(), status::kOk);
    EXPECT_EQ(library->Adapters().exerciseRunning.load(), 0u);
}

} // namespace
} // namespace veldrane
