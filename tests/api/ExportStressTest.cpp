// Several threads call the exports at once while the virtual clock moves, so
// lists, records and bus maps are rebuilt under their feet. The ThreadSanitizer
// build runs these too: a data race or two locks taken in both orders fails
// the run, and a deadlock meets the test's time limit.
#include "api/Library.h"

#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

// The two ports serve as adapters 0 and 1 below. The details loop relies on target 1 of adapter 0,
// and the four devices stay under the eight records the lists loop has room for.
constexpr char kStressMachine[] = R"({
  "ports": [
    {"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
        {"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0340",
         "serial": "LJ123456", "capacityBlocks": 17783240},
        {"target": 1, "type": "disk", "vendor": "IBM", "product": "DDYS-T36950N", "revision": "S80D",
         "serial": "3CD1ABCDEF", "capacityBlocks": 71687372},
        {"target": 4, "type": "cdrom", "vendor": "TOSHIBA", "product": "CD-ROM XM-6401TA", "revision": "1009"}]}]},
    {"driver": "atapi", "buses": [{"devices": [
        {"target": 0, "type": "disk", "vendor": "WDC", "product": "WD200BB", "revision": "24.3",
         "capacityBlocks": 39102336}]}]}
  ]})";

// The search stops at width, so a field without a terminator is reported instead of being read
// past, as strlen would do.
bool Terminated(const char* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

// Six threads are judged by the records alone: a list entry must be terminated, and a detail
// record must carry the address asked for. The loops capture locals by reference, so all threads
// must be joined before the test body ends.
TEST(ExportStress, ThreadsFinishWithoutTornRecords)
{
    auto machine = MachineFor(kStressMachine);
    auto library = LibraryOver(machine);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> calls{0};

    auto lists = [&] {
        while (!stop) {
            // Zero from the start, so a count that fails without writing gives n = 0 and no record
            // is examined.
            uint32_t adapters = 0, devices = 0;
            static_cast<void>(library->CountAllUnits(&adapters, &devices));
            DeviceRecord records[8];
            // No byte of the fill is zero, so a text field the call skipped or left unterminated
            // fails the check below instead of passing by luck.
            std::memset(records, 0xAB, sizeof records);
            // The count may be out of date by now and only sizes the request. Four devices give 4,
            // while 12 would be cut to the array's 8.
            uint32_t n = devices < 8 ? devices : 8;
            // Only a successful call is examined: after a failure the fill may still be in place
            // and would count as torn.
            if (library->GetAllDrives(records, n).Ok()) {
                for (uint32_t i = 0; i < n; ++i) {
                    if (!Terminated(records[i].inquiryId, 40) || !Terminated(records[i].revision, 10)) ++torn;
                }
            }
            uint32_t count = 0;
            static_cast<void>(library->CountLogicalDrives(&count));
            LogicalDriveInfo info;
            static_cast<void>(library->GetLogDriveInfo(0, &info));
            ++calls;
        }
    };
    auto details = [&] {
        while (!stop) {
            DeviceRecord record;
            // The order of the conditions matters, as the record is judged only after success. An
            // address other than 0, 0, 1 would mean the answer belongs to another device.
            if (library->GetDriveDetails(0, 0, 1, &record).Ok() &&
                (record.target != 1 || record.channel != 0 || record.adapter != 0)) {
                ++torn;
            }
            AdapterInfo info;
            static_cast<void>(library->GetAdapterInfo(0, 2, &info));
            static_cast<void>(library->GetAdapterInfo(1, 1, &info));
            uint32_t level = 0;
            static_cast<void>(library->GetRaidLevel(0, 0, 0, &level));
            ++calls;
        }
    };
    auto commands = [&] {
        // INQUIRY asks for 36 bytes in byte 4 and READ CAPACITY (10) returns 8, so both replies
        // fit the 64 bytes of data.
        const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
        const uint8_t readCapacity[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        while (!stop) {
            uint8_t data[64];
            static_cast<void>(library->IssueDeviceCmd(0, 0, 0, inquiry, 6, data, sizeof data));
            static_cast<void>(library->IssueDeviceCmd(1, 0, 0, readCapacity, 10, data, sizeof data));
            library->GetDrivesMask(0, 0, 0);
            ++calls;
        }
    };
    // Each step adds 7 virtual seconds per 5 ms or more of real time, so the two second run covers
    // at most about 2800 virtual seconds.
    auto clock = [&] {
        while (!stop) {
            machine->AdvanceSeconds(7);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    std::vector<std::thread> threads;
    threads.emplace_back(lists);
    threads.emplace_back(lists);
    threads.emplace_back(details);
    threads.emplace_back(commands);
    threads.emplace_back(commands);
    threads.emplace_back(clock);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Set before the joins, because each loop leaves only when it sees the flag. The joins also
    // order the threads' last writes before the checks below.
    stop = true;
    for (auto& t : threads) t.join();

    EXPECT_EQ(torn.load(), 0);
    // Guards against an empty pass: with no loop completed, torn would be 0 as well.
    EXPECT_GT(calls.load(), 0);
    // With all threads joined, a depth above 0 would mean a path that took a lock and returned
    // without releasing it.
    for (uint32_t a = 0; a < 2; ++a) EXPECT_EQ(library->Locks().LockFor(a).Depth(), 0u);
    EXPECT_EQ(library->Devices().Lock().Depth(), 0u);
    EXPECT_EQ(library->LogicalDrives().Lock().Depth(), 0u);
}

// How long each machine of the mixed stress runs: one second unless
// VELDRANE_STRESS_SECONDS asks for more (scripts/stress).
std::chrono::milliseconds StressTime()
{
    // An unset variable must not reach strtol as a null pointer. "5" gives 5000 ms; text without a
    // leading number parses as 0 and, like zero or a negative value, gives 1000 ms.
    const char* text = std::getenv("VELDRANE_STRESS_SECONDS");
    const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return std::chrono::milliseconds(seconds > 0 ? seconds * 1000 : 1000);
}

// One call of an export at (adapter, channel, target); `pick` varies the
// arguments that are not an address.
using Call = std::function<void(Library&, uint32_t adapter, uint32_t channel, uint32_t target, uint32_t pick)>;

// Builds the list the workers walk by index. Every entry drops its status, because some addresses
// name no device and a refusal is as good an outcome as success. Output buffers are locals of each
// call, so concurrent entries share only the constant image.
std::vector<Call> EveryExport()
{
    // Static, because the lambdas capture nothing and run after this function has returned.
    static const uint8_t image[64] = {};
    return {
        [](Library& l, uint32_t, uint32_t, uint32_t, uint32_t) {
            uint32_t adapters = 0, devices = 0;
            static_cast<void>(l.CountAllUnits(&adapters, &devices));
        },
        [](Library& l, uint32_t, uint32_t, uint32_t, uint32_t) {
            DeviceRecord records[16];
            static_cast<void>(l.GetAllDrives(records, 16));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            DeviceRecord record;
            static_cast<void>(l.GetDriveDetails(a, c, t, &record));
        },
        [](Library& l, uint32_t, uint32_t, uint32_t, uint32_t) {
            AdapterInfo records[4];
            static_cast<void>(l.GetAllAdapters(records, 4));
        },
        [](Library& l, uint32_t a, uint32_t, uint32_t, uint32_t pick) {
            AdapterInfo info;
            static_cast<void>(l.GetAdapterInfo(a, 1 + pick % 2, &info)); // ScsiGetAdapterDetails is level 1
        },
        [](Library& l, uint32_t a, uint32_t, uint32_t, uint32_t) {
            uint32_t hazard = 0;
            static_cast<void>(l.GetAdapterHazard(a, &hazard));
        },
        [](Library& l, uint32_t a, uint32_t, uint32_t, uint32_t) { static_cast<void>(l.CloseAdapter(a)); },
        [](Library& l, uint32_t a, uint32_t, uint32_t, uint32_t pick) {
            uint32_t out = 0;
            static_cast<void>(l.MapAdapter(pick % 7, a, &out, 1 + pick % 2));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            const uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
            uint8_t data[96];
            static_cast<void>(l.IssueDeviceCmd(a, c, t, inquiry, 6, data, sizeof data));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            // A WRITE BUFFER the drives refuse or take as a segment: data out.
            const uint8_t writeBuffer[10] = {0x3B, 0x05, 0, 0, 0, 0, 0, 0, 64, 0};
            // Bytes 6 to 8 of the block announce 64 bytes, the size of image. Change them
            // together: a source shorter than the announced length is refused before anything is
            // sent.
            static_cast<void>(l.SendDeviceData(a, c, t, writeBuffer, 10, image, sizeof image));
        },
        [](Library& l, uint32_t, uint32_t, uint32_t, uint32_t) {
            uint32_t count = 0;
            static_cast<void>(l.CountLogicalDrives(&count));
        },
        [](Library& l, uint32_t, uint32_t, uint32_t, uint32_t pick) {
            LogicalDriveInfo info;
            static_cast<void>(l.GetLogDriveInfo(pick % 3, &info));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            uint32_t level = 0;
            static_cast<void>(l.GetRaidLevel(a, c, t, &level));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            uint32_t level = 0;
            static_cast<void>(l.DriveReadiness(a, c, t, &level));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t, uint32_t pick) {
            // Mostly stop requests; now and then an exercise, which a stop
            // request or the moving clock ends.
            static_cast<void>(l.ExerciseTargets(a, c, 255, pick % 8 == 0 ? 1 : 0));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            static_cast<void>(l.FirmwareDownload(a, c, t, image, sizeof image, 0));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) { static_cast<void>(l.FormatDrive(a, c, t)); },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            uint32_t state = 0;
            static_cast<void>(l.GetSmartState(a, c, t, &state));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t pick) {
            static_cast<void>(l.StartDst(a, c, t, pick % 8));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t pick) {
            uint32_t result = 0;
            static_cast<void>(l.GetDstResults(a, c, t, pick % 21, &result));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            uint32_t percent = 0;
            static_cast<void>(l.CheckDstSense(a, c, t, &percent));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) { static_cast<void>(l.IsDstAvail(a, c, t)); },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            uint32_t time = 0;
            static_cast<void>(l.GetCompletionTime(a, c, t, &time));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            uint8_t page[600];
            static_cast<void>(l.ReadLogPage32h(a, c, t, page, sizeof page));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            uint8_t page[600] = {};
            static_cast<void>(l.WriteLogPage32h(a, c, t, page, sizeof page));
        },
        [](Library& l, uint32_t a, uint32_t c, uint32_t t, uint32_t) {
            char text[80];
            static_cast<void>(DecodeDriveMask(l.GetDrivesMask(a, c, t), text, sizeof text));
        },
        [](Library&, uint32_t, uint32_t, uint32_t, uint32_t pick) {
            const char label[3] = {static_cast<char>('A' + pick % 26), ':', 0};
            static_cast<void>(EncodeDriveLabel(label));
        },
    };
}

// Eight threads call every export, on every adapter of the machine and one
// beyond, with adapter closes and exercise stop requests among the calls,
// while the virtual clock moves. The machines have RAID adapters whose logical
// drives carry volumes, so the volume map's lock meets the adapter locks.
class MixedStress : public ::testing::TestWithParam<const char*> {};

// The main thread starts the workers and then plays the clock itself. The end has a fixed order:
// raise stop, drain the calls still in progress, join, and only then check the locks.
TEST_P(MixedStress, EightThreadsOverEveryExport)
{
    auto machine = testing::ExampleMachine(GetParam());
    ASSERT_TRUE(machine);
    machine->KeepRequests(0); // a long run keeps no log
    auto library = LibraryOver(machine);
    const uint32_t adapters = library->Ports().Count();
    const std::vector<Call> calls = EveryExport();
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::atomic<long> done{0};

    // The seed gives each worker its own sequence of picks, the same in every run; only the
    // interleaving of the threads differs.
    auto worker = [&](uint32_t seed) {
        uint32_t state = seed * 2654435761u + 1;
        // Starting at the seed puts the workers on neighbouring entries, and stepping by one takes
        // each through the list in turn, so coverage does not hang on the random picks.
        for (size_t i = seed; !stop; ++i) {
            // A linear congruential step whose unsigned product wraps modulo 2^32. Its low bits
            // repeat quickly, the lowest simply alternating, so pick drops the bottom eight.
            state = state * 1664525u + 1013904223u;
            const uint32_t pick = state >> 8;
            const uint32_t adapter = pick % (adapters + 1);
            // Channel, target and argument use separate bits of pick. With two adapters, pick 1488
            // gives adapter 1488 % 3 = 0, channel 93 % 2 = 1, target 23 % 4 = 3 and argument 1.
            const uint32_t channel = (pick >> 4) % 2;
            const uint32_t target = (pick >> 6) % 4;
            calls[i % calls.size()](*library, adapter, channel, target, pick >> 10);
            ++done;
        }
        // Comes after the worker's final call has returned, so running at 0 means that no export
        // is still in progress.
        --running;
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 8; ++t) {
        // Counted here and not in the worker, so the drain loop below also waits for a thread that
        // has yet to be scheduled.
        ++running;
        threads.emplace_back(worker, t);
    }
    const auto until = std::chrono::steady_clock::now() + StressTime();
    while (std::chrono::steady_clock::now() < until) {
        machine->AdvanceSeconds(7);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    // A running exercise holds its adapter's lock until asked to stop or its
    // time is up.
    while (running.load() != 0) {
        // The final 0 makes this a stop request. It is repeated on each pass, because a worker may
        // begin an exercise after an earlier request, and goes to every adapter, since any of them
        // may be busy.
        for (uint32_t a = 0; a < adapters; ++a) static_cast<void>(library->ExerciseTargets(a, 0, 255, 0));
        machine->AdvanceSeconds(60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joining without the loop above could wait on an exercise that nothing ends, as this thread
    // is also the one that moves the clock.
    for (auto& t : threads) t.join();

    EXPECT_GE(done.load(), static_cast<long>(calls.size()));
    for (uint32_t a = 0; a < adapters; ++a) EXPECT_EQ(library->Locks().LockFor(a).Depth(), 0u) << a;
    EXPECT_EQ(library->Devices().Lock().Depth(), 0u);
    EXPECT_EQ(library->LogicalDrives().Lock().Depth(), 0u);
    // The library still answers: a fresh inventory of the whole machine.
    machine->AdvanceSeconds(60);
    uint32_t adapterCount = 0, deviceCount = 0;
    EXPECT_EQ(PublicNumber(library->CountAllUnits(&adapterCount, &deviceCount)), 0u);
    // Compared with the count read before the workers began: adapters closed during the run must
    // still be in the inventory.
    EXPECT_EQ(adapterCount, adapters);
}

INSTANTIATE_TEST_SUITE_P(Machines, MixedStress, ::testing::Values("lab.json", "ami.json", "mylex.json"),
                         [](const ::testing::TestParamInfo<const char*>& machine) {
                             // GoogleTest allows no dot in a test name, so lab.json becomes lab.
                             std::string name = machine.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
} // namespace veldrane
