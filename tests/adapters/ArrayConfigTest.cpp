/*
 * Exercises the table of logical drives behind an array configuration: setting its count, adding
 * members, correcting sizes, looking entries up and allocating the buffer. The shared fixture
 * gives a fresh library and a config whose Refresh parses nothing, so entries hold what the test
 * wrote through Raw after setting a count. Lookups by address, LinkAdapter and GetVersionTexts go
 * through Refresh, which the call counter and the chosen status make visible. Refused allocations
 * are set on the library's memory, which the configurations reach through its context. The last
 * test takes PlainArrayConfig instead, with its own Refresh.
 */
#include "adapters/ArrayConfig.h"

#include "adapters/Adapter.h"
#include "adapters/PlainArrayConfig.h"
#include "common/Status.h"
#include "support/Addresses.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace veldrane {
namespace {

using testing::Addr;
using testing::LibraryOver;
using testing::MachineFor;

// A configuration whose Refresh answers a chosen status and counts its calls;
// the test fills the entries itself.
class CountingConfig : public ArrayConfig {
public:
    using ArrayConfig::ArrayConfig;
    Status Refresh() override
    {
        // Failed calls count too, so the totals checked below include them.
        ++refreshes;
        return refreshStatus;
    }
    // Does not compare index with the count, which Entry does, so SetLogicalDriveCount must have
    // made the slot first. Growing the table puts it in a new array, so a reference taken earlier
    // must not be used afterwards.
    LogicalDriveEntry& Raw(uint32_t index) { return entries_[index]; }

    // Starts out as success; the lookup test relies on that until it sets a failure.
    Status refreshStatus;
    int refreshes = 0;
};

class ArrayConfigTest : public ::testing::Test {
protected:
    // Declared before config because config is built from its context; destruction runs in
    // reverse, so config goes while the library still exists.
    std::unique_ptr<Library> library = LibraryOver(MachineFor("{}"));
    CountingConfig config{library->Context(), 64};
};

// AddMember answers whether the address is listed afterwards, not whether it was new: a repeat
// gives true and leaves the count alone.
TEST_F(ArrayConfigTest, AddMemberListsEachAddressOnceAndAtMostForty)
{
    ASSERT_EQ(config.SetLogicalDriveCount(2), status::kOk);
    struct Row {
        const char* what;
        uint32_t index;
        MemberAddress address;
        bool added;
        uint8_t countAfter;
    } rows[] = {
        {"first member", 0, Addr(0, 1, 2), true, 1},         {"the same address again", 0, Addr(0, 1, 2), true, 1},
        {"another adapter byte", 0, Addr(1, 1, 2), true, 2}, {"another channel byte", 0, Addr(0, 0, 2), true, 3},
        {"index at the count", 2, Addr(0, 1, 3), false, 3},  {"index far out", 0xFFFFFFFF, Addr(0, 1, 3), false, 3},
    };
    // The rows build on one another, so their order matters: the count of entry 0 runs 1, 1, 2, 3
    // and stays at 3 when the index is refused.
    for (const Row& row : rows) {
        EXPECT_EQ(config.AddMember(row.index, row.address), row.added) << row.what;
        EXPECT_EQ(config.Raw(0).memberCount, row.countAfter) << row.what;
    }
    EXPECT_EQ(config.Raw(1).memberCount, 0);

    for (uint8_t target = 0; target < 40; ++target) EXPECT_TRUE(config.AddMember(1, Addr(0, 0, target)));
    EXPECT_FALSE(config.AddMember(1, Addr(0, 0, 40))) << "the 41st distinct member";
    // Target 39 sits in the last slot, so the search for a duplicate has to reach all 40 slots and
    // come before the check for room.
    EXPECT_TRUE(config.AddMember(1, Addr(0, 0, 39))) << "a listed member at the limit";
    EXPECT_EQ(config.Raw(1).memberCount, 40);
    EXPECT_EQ(config.Raw(1).members[39].target, 39);
}

TEST_F(ArrayConfigTest, SetLogicalDriveCountReusesTheArrayAndGrowsItZeroFilled)
{
    ASSERT_EQ(config.SetLogicalDriveCount(2), status::kOk);
    LogicalDriveEntry& first = config.Raw(0);
    // Level 5, state 4 and 1000 blocks all differ from the reset values 0xFFFF, 3 and 0, so a
    // skipped reset would show.
    first = LogicalDriveEntry{5, 4, 1000, 0, Addr(0, 0, 7), {}};
    ASSERT_TRUE(config.AddMember(0, Addr(0, 1, 3)));

    EXPECT_EQ(config.SetLogicalDriveCount(0), status::kOk);
    EXPECT_EQ(config.LogicalDriveCount(), 0u);
    EXPECT_EQ(config.EntryCapacity(), 2u) << "the array stays allocated";
    // Entry goes by the count, now 0, and not by the capacity, still 2.
    EXPECT_EQ(config.Entry(0), nullptr);

    // Reused: the header is reset, the address and the hidden members stay.
    ASSERT_EQ(config.SetLogicalDriveCount(2), status::kOk);
    const LogicalDriveEntry& reused = config.Raw(0);
    EXPECT_EQ(reused.raidLevel, 0xFFFFu);
    EXPECT_EQ(reused.state, 3u);
    EXPECT_EQ(reused.sizeBlocks, 0u);
    EXPECT_EQ(reused.memberCount, 0);
    EXPECT_EQ(reused.address.target, 7);
    EXPECT_EQ(reused.members[0].channel, 1);

    // Grown: a new array, every byte zero but the reset header.
    ASSERT_EQ(config.SetLogicalDriveCount(3), status::kOk);
    EXPECT_EQ(config.EntryCapacity(), 3u);
    // Entry 0 held target 7 and a member on channel 1 until now; the zeros show that growing
    // carries nothing over.
    for (uint32_t i = 0; i < 3; ++i) {
        const LogicalDriveEntry& entry = config.Raw(i);
        EXPECT_EQ(entry.raidLevel, 0xFFFFu);
        EXPECT_EQ(entry.state, 3u);
        EXPECT_EQ(entry.memberCount, 0);
        EXPECT_EQ(entry.address.target | entry.address.channel | entry.address.adapter, 0);
        EXPECT_EQ(entry.members[0].target | entry.members[0].channel, 0);
    }
}

TEST_F(ArrayConfigTest, RefusedMemoryGivesNoMemory)
{
    ASSERT_EQ(config.SetLogicalDriveCount(2), status::kOk);
    library->Memory().RefuseAfter(0);
    EXPECT_EQ(config.SetLogicalDriveCount(1), status::kOk) << "fits the array, nothing allocated";
    // Three entries do not fit the array of two. The failed growth also gives up the old table, so
    // count and capacity both fall to 0 and the earlier entries are lost to the caller.
    EXPECT_EQ(config.SetLogicalDriveCount(3), status::kNoMemory);
    EXPECT_EQ(config.LogicalDriveCount(), 0u);
    EXPECT_EQ(config.EntryCapacity(), 0u);
    EXPECT_EQ(config.EnsureBuffer(), status::kNoMemory);
    EXPECT_EQ(config.Buffer(), nullptr);

    library->Memory().Unlimited();
    ASSERT_EQ(config.EnsureBuffer(), status::kOk);
    uint8_t* buffer = config.Buffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(config.EnsureBuffer(), status::kOk);
    EXPECT_EQ(config.Buffer(), buffer) << "allocated once";
    config.FreeBuffer();
    EXPECT_EQ(config.Buffer(), nullptr);
}

// Levels 3 and 5 lose one member's share, cut to whole blocks before it is subtracted: 1000 blocks
// on 3 members give 1000 - 333 = 667, where 1000 * 2 / 3 would give 666. Level 1 keeps half, and
// the level 6 row rounds 500.5 down to 500. Other levels keep their size and return false.
TEST_F(ArrayConfigTest, AdjustUsableSizeByRaidLevel)
{
    struct Row {
        uint32_t raidLevel, rawBlocks, members, usableBlocks;
        bool changed;
    } rows[] = {
        {5, 4000000, 4, 3000000, true}, {5, 1000, 3, 667, true},
        {3, 3000, 3, 2000, true},       {1, 2000000, 2, 1000000, true},
        {6, 1001, 4, 500, true},        {0, 3000000, 3, 3000000, false},
        {10, 4000, 4, 4000, false},     {0xFFFF, 700, 2, 700, false},
        {5, 1000, 0, 1000, false}, // no members: nothing to divide by
    };
    for (const Row& row : rows) {
        // The entry's own memberCount stays 0; the divisor is the count passed as the second
        // argument.
        LogicalDriveEntry entry{row.raidLevel, 3, row.rawBlocks, 0, {}, {}};
        EXPECT_EQ(ArrayConfig::AdjustUsableSize(entry, row.members), row.changed) << "level " << row.raidLevel;
        EXPECT_EQ(entry.sizeBlocks, row.usableBlocks) << "level " << row.raidLevel;
    }
}

TEST_F(ArrayConfigTest, LookupsByIndexAndByAddress)
{
    ASSERT_EQ(config.SetLogicalDriveCount(3), status::kOk);
    config.Raw(0) = LogicalDriveEntry{5, 4, 900, 0, Addr(1, 0, 0), {}};
    config.Raw(1) = LogicalDriveEntry{1, 3, 500, 0, Addr(1, 0, 1), {}};
    // Shares its address with entry 1 but differs in level and size, so the checks can tell which
    // of the two was found.
    config.Raw(2) = LogicalDriveEntry{0, 3, 100, 0, Addr(1, 0, 1), {}};
    ASSERT_TRUE(config.AddMember(1, Addr(1, 2, 3)));

    // The sevens are markers: a refused lookup must leave the caller's header as it was.
    EntryHeader header{7, 7, 7};
    EXPECT_EQ(config.GetEntryHeader(3, &header), status::kNotInConfig);
    EXPECT_EQ(header.raidLevel, 7u);
    EXPECT_EQ(config.GetEntryHeader(0, nullptr), status::kOk);
    EXPECT_EQ(config.GetMembers(3, nullptr, nullptr), status::kNotInConfig);
    EXPECT_EQ(config.refreshes, 0) << "index lookups do not refresh";

    // The first entry with the address wins.
    uint32_t index = 99;
    EXPECT_EQ(config.FindLogicalDrive(Addr(1, 0, 1), &index), status::kOk);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(config.FindLogicalDrive(Addr(1, 0, 1), nullptr), status::kOk);
    // Differs from a listed address in the adapter byte alone, so that byte must take part in the
    // comparison.
    EXPECT_EQ(config.FindLogicalDrive(Addr(2, 0, 1), &index), status::kNotInConfig);
    ASSERT_EQ(config.GetEntryHeaderByAddress(Addr(1, 0, 1), &header), status::kOk);
    EXPECT_EQ(header.raidLevel, 1u);
    EXPECT_EQ(header.sizeBlocks, 500u);
    const MemberAddress* members = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(config.GetMembersByAddress(Addr(1, 0, 1), &members, &count), status::kOk);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(members[0].channel, 2);
    // Three FindLogicalDrive calls and the two ByAddress calls, one refresh each; the search that
    // found nothing counts as well.
    EXPECT_EQ(config.refreshes, 5);

    // A failed Refresh is passed on and the entries stay as they were.
    config.refreshStatus = status::kDevNotExist;
    header = EntryHeader{7, 7, 7};
    // Entry 0 has this address, so the lookup would succeed if the Refresh status were ignored.
    EXPECT_EQ(config.GetEntryHeaderByAddress(Addr(1, 0, 0), &header), status::kDevNotExist);
    EXPECT_EQ(header.raidLevel, 7u);
    EXPECT_EQ(config.GetMembersByAddress(Addr(1, 0, 0), &members, &count), status::kDevNotExist);
    EXPECT_EQ(config.LogicalDriveCount(), 3u);
    EXPECT_EQ(config.Raw(0).raidLevel, 5u);
}

TEST_F(ArrayConfigTest, LinkAndVersionTextsRefresh)
{
    Adapter adapter(library->Context(), 0, 0xC000);
    config.refreshStatus = status::kNotReady;
    EXPECT_EQ(config.LinkAdapter(&adapter), status::kNotReady);
    EXPECT_EQ(config.AdapterLink(), &adapter) << "the link stays when Refresh fails";

    const char* firmware = "untouched";
    const char* bios = "untouched";
    EXPECT_EQ(config.GetVersionTexts(&firmware, &bios), status::kNotReady);
    EXPECT_STREQ(firmware, "untouched");

    config.refreshStatus = status::kOk;
    EXPECT_EQ(config.GetVersionTexts(&firmware, nullptr), status::kOk);
    // Compares pointers, not text: the caller is handed the configuration's own string rather than
    // a copy.
    EXPECT_EQ(firmware, config.FirmwareVersion());
    EXPECT_STREQ(firmware, "");
    EXPECT_EQ(config.GetVersionTexts(nullptr, &bios), status::kOk);
    EXPECT_STREQ(bios, "");
    // One from LinkAdapter and three from GetVersionTexts, the two failed refreshes included.
    EXPECT_EQ(config.refreshes, 4);
}

TEST_F(ArrayConfigTest, PlainConfigurationHasOneDefaultEntry)
{
    PlainArrayConfig plain(library->Context());
    EXPECT_EQ(plain.BufferSize(), 256u);

    // Every address is logical drive 0, found without a Refresh.
    uint32_t index = 99;
    // Success here does not mean that an entry exists: the count is still 0, so Refresh has to
    // come before Entry(0) is used.
    EXPECT_EQ(plain.FindLogicalDrive(Addr(0, 3, 9), &index), status::kOk);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(plain.LogicalDriveCount(), 0u);

    library->Memory().RefuseAfter(0);
    EXPECT_EQ(plain.Refresh(), status::kNoMemory);
    library->Memory().Unlimited();
    ASSERT_EQ(plain.Refresh(), status::kOk) << "tried again after a failure";
    ASSERT_EQ(plain.LogicalDriveCount(), 1u);
    const LogicalDriveEntry* entry = plain.Entry(0);
    EXPECT_EQ(entry->raidLevel, 0xFFFFu);
    EXPECT_EQ(entry->state, 3u);
    EXPECT_EQ(entry->sizeBlocks, 0u);
    EXPECT_EQ(entry->memberCount, 0);
    EXPECT_EQ(entry->address.target | entry->address.channel | entry->address.adapter, 0);

    // Later refreshes leave the entry alone.
    ASSERT_TRUE(plain.AddMember(0, Addr(0, 0, 5)));
    EXPECT_EQ(plain.Refresh(), status::kOk);
    // Setting the count again would have reset memberCount to 0, so the 1 shows that the second
    // Refresh left the table alone.
    EXPECT_EQ(plain.Entry(0)->memberCount, 1);
}

} // namespace
} // namespace veldrane
