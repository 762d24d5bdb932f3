/*
 * Checks how LogicalDriveList gathers, caches and re-reads drives, using scripted configurations
 * for two RAID adapters that sit between two plain SCSI ports. UpdateLogicalDriveList fills the
 * list, then Count and GetLogicalDriveInfoAt read it. The list and the records it hands out go
 * stale after thirty seconds of simulated time, so the tests advance that clock and compare the
 * number of configuration refreshes before and after.
 */
#include "inventory/LogicalDriveList.h"

#include "support/Addresses.h"
#include "support/LibraryFixture.h"
#include "support/ScriptedConfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veldrane {
namespace {

using testing::Addr;
using testing::AddressOf;
using testing::DriveRow;
using testing::LibraryOver;
using testing::MachineFor;
using testing::TestRegistry;

// Ports: 0 SCSI, 1 and 2 AMI (scripted configurations), 3 SCSI.
constexpr char kPorts[] = R"({"ports": [{"driver": "aic78xx", "buses": [{}]}, {"driver": "mraidnt", "buses": [{}]},
                                        {"driver": "mraid2k", "buses": [{}]}, {"driver": "aic78xx", "buses": [{}]}]})";

// Members are built in declaration order and use those above them: library needs machine, configs
// needs library, and list needs both library and configs. Reordering them would hand over unbuilt
// objects.
struct ListSetup {
    std::shared_ptr<sim::Machine> machine = MachineFor(kPorts);
    std::unique_ptr<Library> library = LibraryOver(machine);
    TestRegistry configs{*library, {1, 2}, true};
    LogicalDriveList list{
        LogicalDriveListParts{library->HostOf(), library->Memory(), library->Ports(), library->Adapters(), configs}};

    ListSetup()
    {
        static_cast<void>(configs.BuildConfigRegistry());
        std::vector<MemberAddress> many;
        // Seventy distinct addresses, 16 targets to a channel: t = 39 gives channel 2, target 7.
        for (uint8_t t = 0; t < 70; ++t) many.push_back(Addr(2, static_cast<uint8_t>(t / 16), t % 16));
        configs.Scripted(1).drives = {
            {5, 4, 4000, Addr(1, 0, 0), {Addr(1, 0, 1), Addr(1, 0, 2), Addr(1, 1, 3)}},
            {1, 3, 2000, Addr(1, 0, 1), {}},
        };
        configs.Scripted(2).drives = {
            {0, 5, 9000, Addr(2, 0, 0), many},
            {1, 3, 2000, Addr(1, 0, 1), {}}, // the same address as port 1's second drive
        };
    }
    // A running total over both scripted adapters; tests compare its value before and after a
    // call.
    size_t Refreshes() { return configs.Scripted(1).refreshDepths.size() + configs.Scripted(2).refreshDepths.size(); }
};

TEST(LogicalDriveList, DrivesOfTheRaidAdaptersInOrder)
{
    ListSetup s;
    ASSERT_EQ(s.list.UpdateLogicalDriveList(), status::kOk);
    ASSERT_EQ(s.list.Count(), 3u); // 1:0:1 reported twice is listed once

    struct Expected {
        uint32_t raidLevel, state, sizeBlocks;
        MemberAddress address;
        std::vector<MemberAddress> members;
    } expected[] = {
        {5, 4, 4000, Addr(1, 0, 0), {Addr(1, 0, 1), Addr(1, 0, 2), Addr(1, 1, 3)}},
        {1, 3, 2000, Addr(1, 0, 1), {Addr(1, 0, 1)}}, // no members: its own address
        {0, 5, 9000, Addr(2, 0, 0), {}},
    };
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LogicalDriveInfo* info = s.list.GetLogicalDriveInfoAt(i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->raidLevel, expected[i].raidLevel);
        EXPECT_EQ(info->state, expected[i].state);
        EXPECT_EQ(info->sizeBlocks, expected[i].sizeBlocks);
        EXPECT_EQ(AddressOf(*info), expected[i].address);
        // The third row lists no members because just the count and the fortieth member are
        // checked: 39 % 16 is target 7.
        if (i == 2) {
            EXPECT_EQ(info->memberCount, 40u); // the model keeps 40 of the 70
            EXPECT_EQ(info->members[39].target, 39 % 16);
            continue;
        }
        ASSERT_EQ(info->memberCount, expected[i].members.size());
        for (size_t m = 0; m < expected[i].members.size(); ++m) {
            EXPECT_EQ(info->members[m], expected[i].members[m]) << "member " << m;
        }
    }
    // An index equal to the count is already out of range and gives null.
    EXPECT_EQ(s.list.GetLogicalDriveInfoAt(3), nullptr);
}

TEST(LogicalDriveList, ThirtySecondsBetweenReads)
{
    ListSetup s;
    ASSERT_EQ(s.list.UpdateLogicalDriveList(), status::kOk);
    // How many refreshes one build takes is left open; this value is the base for the later
    // differences.
    const size_t built = s.Refreshes();
    s.machine->AdvanceSeconds(29);
    ASSERT_EQ(s.list.UpdateLogicalDriveList(), status::kOk);
    ASSERT_NE(s.list.GetLogicalDriveInfoAt(0), nullptr);
    EXPECT_EQ(s.Refreshes(), built);

    s.machine->AdvanceSeconds(1);
    // The record handed out is re-read: one lookup for its header, one for
    // its members.
    ASSERT_NE(s.list.GetLogicalDriveInfoAt(0), nullptr);
    // Must be checked before the next update, whose own refreshes would add to the total.
    EXPECT_EQ(s.Refreshes(), built + 2);
    // And the list itself is rebuilt.
    ASSERT_EQ(s.list.UpdateLogicalDriveList(), status::kOk);
    EXPECT_GT(s.Refreshes(), built + 2);
    EXPECT_EQ(s.list.Count(), 3u);
}

TEST(LogicalDriveList, AFailedReadKeepsThePreviousRecord)
{
    ListSetup s;
    ASSERT_EQ(s.list.UpdateLogicalDriveList(), status::kOk);
    s.configs.Scripted(1).refreshStatus = status::kNoMemory;
    // At 30 seconds the record is due for a re-read, which now fails for adapter 1. The caller
    // still gets the earlier record, with its size and three members, and not null.
    s.machine->AdvanceSeconds(30);
    const LogicalDriveInfo* info = s.list.GetLogicalDriveInfoAt(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->sizeBlocks, 4000u);
    EXPECT_EQ(info->memberCount, 3u);
}

} // namespace
} // namespace veldrane
