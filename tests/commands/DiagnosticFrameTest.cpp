/*
 * Checks what eight diagnostic calls of Library have in common: how they read a device address,
 * that they leave the adapter's lock free, and how they answer for an adapter that does not exist.
 * Exports gives the calls one signature, so that a single loop can run each of them against fresh
 * machines with one disk. The run with plain numbers supplies the status and commands that the run
 * with wide numbers must repeat. The last test holds the lock itself while a second thread calls
 * IsDstAvail.
 */
#include "DriveFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace veldrane {
namespace {

using testing::Commands;
using testing::DeviceCommands;
using testing::OnePort;

constexpr char kDisk[] = R"({"target": 1, "type": "disk", "vendor": "ACME", "product": "DISK", "revision": "A001",
  "selfTest": {}, "logPages": {"0x2F": "2F 00 00 06 00 00 03 02 00 00"}})";

// The numbers are 32 bits wide so that a test can pass more than a byte. Only the status comes
// back; the other results are dropped in the wrappers.
struct Export {
    const char* name;
    std::function<Status(Library&, uint32_t adapter, uint32_t channel, uint32_t target)> call;
};

std::vector<Export> Exports()
{
    // Static, so the two lambdas that use it need no capture and it outlives this function.
    static uint8_t area[600];
    return {
        {"GetSmartState",
         [](Library& l, uint32_t a, uint32_t c, uint32_t t) {
             uint32_t state = 0;
             return l.GetSmartState(a, c, t, &state);
         }},
        {"IsDstAvail", [](Library& l, uint32_t a, uint32_t c, uint32_t t) { return l.IsDstAvail(a, c, t); }},
        {"StartDst", [](Library& l, uint32_t a, uint32_t c, uint32_t t) { return l.StartDst(a, c, t, 1).status; }},
        {"CheckDstSense",
         [](Library& l, uint32_t a, uint32_t c, uint32_t t) {
             uint32_t percent = 0;
             return l.CheckDstSense(a, c, t, &percent);
         }},
        {"GetDstResults",
         [](Library& l, uint32_t a, uint32_t c, uint32_t t) {
             uint32_t result = 0;
             return l.GetDstResults(a, c, t, 0, &result);
         }},
        {"GetCompletionTime",
         [](Library& l, uint32_t a, uint32_t c, uint32_t t) {
             uint32_t time = 0;
             return l.GetCompletionTime(a, c, t, &time);
         }},
        {"ReadLogPage32h",
         [](Library& l, uint32_t a, uint32_t c, uint32_t t) { return l.ReadLogPage32h(a, c, t, area, 600); }},
        {"WriteLogPage32h",
         [](Library& l, uint32_t a, uint32_t c, uint32_t t) { return l.WriteLogPage32h(a, c, t, area, 600); }},
    };
}

TEST(DiagnosticFrame, LowBytesOfTheAddressAndTheLockReleased)
{
    for (const Export& e : Exports()) {
        SCOPED_TRACE(e.name);
        OnePort plain(kDisk);
        const Status expected = e.call(*plain.library, 0, 0, 1);
        const Commands sent = DeviceCommands(*plain.machine);
        // Without this, two empty command lists would compare equal below and prove nothing.
        EXPECT_FALSE(sent.empty());

        OnePort wide(kDisk);
        // Only the low bytes count: 0x100, 0x200 and 0x301 become 0, 0 and 1, the address of the
        // plain run.
        EXPECT_EQ(e.call(*wide.library, 0x100, 0x200, 0x301), expected);
        EXPECT_EQ(DeviceCommands(*wide.machine), sent);
        EXPECT_EQ(wide.library->Locks().LockFor(0).Depth(), 0u);

        OnePort none(kDisk);
        EXPECT_EQ(e.call(*none.library, 1, 0, 1), status::kBadDevice);
        // 0x101 is cut to 1 before the adapter is looked up, so it fails just as adapter 1 does.
        EXPECT_EQ(e.call(*none.library, 0x101, 0, 1), status::kBadDevice);
        EXPECT_EQ(DeviceCommands(*none.machine), Commands{});
        EXPECT_EQ(none.library->Locks().LockFor(1).Depth(), 0u);
    }
}

// IsDstAvail takes the adapter's lock before it builds the registry: while
// another thread holds the lock, not even the registry is read.
TEST(DiagnosticFrame, SelfTestAvailabilityTakesTheLockFirst)
{
    // OnePort is not used here because its constructor builds the adapters, and the registry reads
    // this test watches for would then be over.
    auto machine = testing::MachineFor(testing::OnePortDescription(kDisk, "aic78xx"));
    auto library = testing::LibraryOver(machine);
    machine->ClearLog();
    ReentrantLock& lock = library->Locks().LockFor(0);
    lock.Enter();
    Status result = status::kInvalidFunction;
    std::thread caller([&] { result = library->IsDstAvail(0, 0, 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Looks at the whole log, not just the device commands, so that a registry read would count
    // too.
    EXPECT_TRUE(machine->Log().empty());
    // The lock must be left before the join, or the two threads would wait for each other forever.
    lock.Leave();
    caller.join();
    EXPECT_EQ(result, status::kOk);
    EXPECT_EQ(DeviceCommands(*machine), (Commands{testing::kInquiry, testing::kSupportedPages}));
}

} // namespace
} // namespace veldrane
