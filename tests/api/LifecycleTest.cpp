/*
 * Checks the library from load to unload against a simulated machine: loading reads the port
 * table, adapters are built later on demand, and unloading closes what was opened. In both tests
 * the machine outlives the library, so its request log and open counts can be read once the
 * library is gone.
 */
#include "api/Library.h"

#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;
using testing::RequestsOf;

constexpr char kLab[] = R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{}]},
                                     {"driver": "mraidnt", "buses": [{}]}]})";

TEST(Lifecycle, LoadReadsThePortTableUnloadReleasesEverything)
{
    auto machine = MachineFor(kLab);
    {
        auto library = LibraryOver(machine);
        EXPECT_EQ(library->Ports().Count(), 2u);
        EXPECT_EQ(library->Adapters().AdapterCount(), 0u); // built by the first call that needs it
        ASSERT_EQ(library->Adapters().BuildAdapters(), status::kOk);
        Adapter* adapter = library->Adapters().FindAdapter(0, 0);
        ASSERT_NE(adapter, nullptr);
        ASSERT_NE(adapter->GetBuffer(1), nullptr);
        // Cleared as the last step before unloading, so the one sleep counted below can only come
        // from the library's destruction.
        machine->ClearLog();
    }
    // Unloading asks a running exercise to stop with a 1 ms pause, and leaves
    // no key or handle open.
    auto sleeps = RequestsOf(*machine, sim::Operation::Sleep);
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0].milliseconds, 1u);
    EXPECT_EQ(machine->OpenKeyCount(), 0u);
    EXPECT_EQ(machine->OpenHandleCount(), 0u);
}

TEST(Lifecycle, LoadUnloadAndLoadAgain)
{
    auto machine = MachineFor(kLab);
    for (int round = 0; round < 3; ++round) {
        // Cleared before the load, so front() below is this round's first key and not one from an
        // earlier round.
        machine->ClearLog();
        auto library = LibraryOver(machine);
        EXPECT_EQ(RequestsOf(*machine, sim::Operation::RegistryOpen).front().path,
                  "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0");
        uint32_t index = 0;
        EXPECT_EQ(PublicNumber(library->MapAdapter(1, 0, &index, 1)), 0u) << round;
        EXPECT_EQ(index, 1u);
        EXPECT_EQ(library->Adapters().AdapterCount(), 2u);
    }
}

} // namespace
} // namespace veldrane
