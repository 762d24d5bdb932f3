/*
 * Exercises the registry that holds one RAID configuration per adapter and answers questions about
 * logical drives, member disks, firmware texts and counts. A call builds the registry on first
 * need, takes the adapter's lock, links the configuration to its adapter once, opens the adapter,
 * and then reads the model, with a fresh read for some accessors. The tests follow that path from
 * its early failures to the answers, using plain adapters or a scripted configuration on port 1. A
 * table of accessors lets the same failure and locking checks run over each of them. The registry
 * has to be built before a test can reach a scripted configuration.
 */
#include "inventory/ConfigRegistry.h"
#include "api/PublicNumber.h"
#include "registry/AdapterFactory.h"

#include "adapters/Adapter.h"
#include "adapters/PlainArrayConfig.h"
#include "common/Text.h"
#include "inventory/DeviceAddress.h"
#include "support/Addresses.h"
#include "support/LibraryFixture.h"
#include "support/ScriptedConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

using testing::Addr;
using testing::DriveRow;
using testing::LibraryOver;
using testing::MachineFor;
using testing::OpenableAdapter;
using testing::ScriptedConfig;
using testing::TestRegistry;

// Port 0 is a SCSI port, port 1 an IDE port.
constexpr char kScsiAndIde[] =
    R"({"ports": [{"driver": "aic78xx", "buses": [{}]}, {"driver": "atapi", "buses": [{}]}]})";

// Depth 0 means nobody holds the adapter's lock. Asking also creates the lock if it does not exist
// yet, which one test uses on purpose.
uint32_t LockDepth(Library& library, uint32_t adapter) { return library.Locks().LockFor(adapter).Depth(); }

TEST(ConfigRegistry, PlainAdaptersAnswerWithTheirDefaultEntry)
{
    auto library = LibraryOver(MachineFor(kScsiAndIde));
    TestRegistry registry(*library, {}, true);
    for (uint8_t a = 0; a < 2; ++a) {
        SCOPED_TRACE(a == 0 ? "SCSI adapter" : "IDE adapter");
        const MemberAddress disk = Addr(a, 0, 3);
        uint32_t level = 0, figure = 0;
        EXPECT_EQ(registry.GetDeviceRaidLevel(PackDeviceAddress(a, 0, 3), &level), status::kOk);
        // 0xFFFF stands for no RAID level and 3 for the state Online. A plain adapter gives these
        // for a disk without asking any RAID firmware.
        EXPECT_EQ(level, 0xFFFFu);
        EXPECT_EQ(registry.GetDeviceArrayState(PackDeviceAddress(a, 0, 3), &figure), status::kOk);
        EXPECT_EQ(figure, 3u);

        MemberAddress members[40] = {};
        uint32_t count = 0;
        EXPECT_EQ(registry.GetLogicalDriveMembers(disk, &count, members), status::kOk);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(members[0], disk);

        // The address and the 0xEE fill are marks: a field that still has them after the call was
        // not written.
        MemberAddress address = Addr(9, 9, 9);
        LogicalDriveInfo info;
        std::memset(&info, 0xEE, sizeof info);
        EXPECT_EQ(registry.GetLogicalDriveAt(a, 0, &address, &info), status::kOk);
        // The plain entry has address 0:0:0 for both adapters, so for adapter 1 the result does
        // not name the adapter that was asked. Asking by address, further down, gives the asked
        // address instead.
        EXPECT_EQ(address, Addr(0, 0, 0));
        EXPECT_EQ(info.raidLevel, 0xFFFFu);
        EXPECT_EQ(info.state, 3u);
        EXPECT_EQ(info.sizeBlocks, 0u);
        EXPECT_EQ(info.memberCount, 1);
        EXPECT_EQ(info.members[0], Addr(0, 0, 0));
        EXPECT_EQ(info.target, 0xEE) << "the record's own address is the caller's";
        address = Addr(9, 9, 9);
        // A plain adapter has one entry, so index 1 is already past the end. The address must stay
        // untouched, and a null info is accepted.
        EXPECT_EQ(registry.GetLogicalDriveAt(a, 1, &address, nullptr), status::kNotInConfig);
        EXPECT_EQ(address, Addr(9, 9, 9));

        std::memset(&info, 0xEE, sizeof info);
        EXPECT_EQ(registry.ReadLogicalDriveInfo(disk, &info), status::kOk);
        EXPECT_EQ(info.raidLevel, 0xFFFFu);
        EXPECT_EQ(info.memberCount, 1);
        EXPECT_EQ(info.members[0], disk) << "the asked address is the one member";

        uint32_t counts[2] = {7, 7};
        EXPECT_EQ(registry.GetAdapterArrayCounts(a, counts), status::kOk);
        // The first count is logical drives and the second is the controller's memory in MB, which
        // is 0 for an adapter without RAID.
        EXPECT_EQ(counts[0], 1u);
        EXPECT_EQ(counts[1], 0u);

        ArrayConfig* config = nullptr;
        ASSERT_EQ(registry.GetArrayConfig(a, &config), status::kOk);
        EXPECT_NE(dynamic_cast<PlainArrayConfig*>(config), nullptr);
        EXPECT_EQ(config->AdapterLink(), registry.adapters[a].get());
    }
    // Two adapters and many accessor calls per adapter, yet two lookups in total: the link is kept
    // after the first call.
    EXPECT_EQ(registry.lookups, 2) << "each configuration is linked once";
}

TEST(ConfigRegistry, ClassesWithoutRaidReaderGetThePlainConfiguration)
{
    auto library = LibraryOver(MachineFor("{}"));
    // The last value has 4 in its low bits but a high bit set as well. It gets the plain
    // configuration like the others, which makes plain the fallback and not an error.
    for (uint32_t adapterClass : {0u, 2u, 4u, 5u, 7u, 0x10000004u}) {
        std::unique_ptr<ArrayConfig> config = CreateArrayConfig(adapterClass, library->Context());
        ASSERT_NE(dynamic_cast<PlainArrayConfig*>(config.get()), nullptr) << "class " << adapterClass;
        EXPECT_EQ(config->BufferSize(), 256u);
        EXPECT_EQ(config->AdapterLink(), nullptr);
    }
    library->Memory().RefuseAfter(0);
    // The first allocation is refused, and the factory reports that with a null pointer, which the
    // caller has to check.
    EXPECT_EQ(CreateArrayConfig(4, library->Context()), nullptr);
}

TEST(ConfigRegistry, FirstAccessLinksTheRegistrysAdapter)
{
    // Through the adapter registry itself: whatever the adapter's Open says is
    // passed on, and the configuration is linked and read either way.
    auto library = LibraryOver(MachineFor(kScsiAndIde));
    TestRegistry registry(*library, {}, false);
    uint32_t counts[2] = {};
    // The status of the adapter's Open comes back to the caller unchanged. The checks below hold
    // whether it was a success or not, which is why the expected value is taken from the adapter
    // itself.
    const Status status = registry.GetAdapterArrayCounts(1, counts);
    Adapter* adapter = library->Adapters().FindAdapter(0, 1);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(status, adapter->Open());
    EXPECT_EQ(registry.made.at(1)->AdapterLink(), adapter);
    EXPECT_EQ(registry.made.at(1)->LogicalDriveCount(), 1u);
    // Building makes a configuration for each port, but linking waits until an adapter is asked
    // for.
    EXPECT_EQ(registry.made.at(0)->AdapterLink(), nullptr) << "adapter 0 not asked for yet";
}

// Every accessor, called for adapter a, with the out places it writes.
struct Outs {
    // The starting values are marks that a working accessor would replace. A zeroed info does the
    // same job, because a filled one has a member count of at least 1.
    uint32_t value = 0xABCD;
    uint32_t count = 0xABCD;
    MemberAddress address = MemberAddress{9, 9, 9};
    MemberAddress members[40] = {};
    LogicalDriveInfo info{};
    char text[8] = "xxxxxxx";
    uint32_t counts[2] = {0xABCD, 0xABCD};
};

// Wraps accessors with different parameters in one signature, so a test can run the same check
// over the whole table.
struct AccessorRow {
    const char* name;
    std::function<Status(ConfigRegistry&, uint32_t, Outs&)> call;
};

const std::vector<AccessorRow>& Accessors()
{
    // Built once on the first call and shared by the tests, which is fine because the rows hold no
    // state; the out places arrive with each call.
    static const std::vector<AccessorRow> rows = {
        {"GetLogicalDriveMembers",
         [](ConfigRegistry& r, uint32_t a, Outs& o) {
             return r.GetLogicalDriveMembers(Addr(static_cast<uint8_t>(a), 0, 0), &o.count, o.members);
         }},
        {"ReadLogicalDriveInfo",
         [](ConfigRegistry& r, uint32_t a, Outs& o) {
             return r.ReadLogicalDriveInfo(Addr(static_cast<uint8_t>(a), 0, 0), &o.info);
         }},
        {"GetLogicalDriveAt",
         [](ConfigRegistry& r, uint32_t a, Outs& o) { return r.GetLogicalDriveAt(a, 0, &o.address, &o.info); }},
        {"GetDeviceRaidLevel",
         [](ConfigRegistry& r, uint32_t a, Outs& o) { return r.GetDeviceRaidLevel(a << 16, &o.value); }},
        {"GetDeviceArrayState",
         [](ConfigRegistry& r, uint32_t a, Outs& o) { return r.GetDeviceArrayState(a << 16, &o.value); }},
        {"GetAdapterVersionTexts",
         [](ConfigRegistry& r, uint32_t a, Outs& o) {
             return r.GetAdapterVersionTexts(a, o.text, sizeof o.text, o.text, sizeof o.text);
         }},
        {"GetAdapterArrayCounts",
         [](ConfigRegistry& r, uint32_t a, Outs& o) { return r.GetAdapterArrayCounts(a, o.counts); }},
    };
    return rows;
}

// What a failed accessor leaves in the out places: GetDeviceRaidLevel still
// writes "none" and GetLogicalDriveMembers the address alone; the others
// write nothing.
void ExpectFailureOuts(const char* name, const Outs& outs, uint32_t adapter)
{
    const std::string accessor = name;
    // Writing 0xFFFF even on failure means a caller who ignores the status sees a disk without
    // RAID and not a stale level.
    EXPECT_EQ(outs.value, accessor == "GetDeviceRaidLevel" ? 0xFFFFu : 0xABCDu) << name;
    EXPECT_EQ(outs.count, accessor == "GetLogicalDriveMembers" ? 1u : 0xABCDu) << name;
    if (accessor == "GetLogicalDriveMembers") {
        // On failure the member list still holds the asked address itself with a count of 1, so a
        // caller can go on with the device as its own only member.
        EXPECT_EQ(outs.members[0], Addr(static_cast<uint8_t>(adapter), 0, 0)) << name;
    }
    EXPECT_EQ(outs.address, Addr(9, 9, 9)) << name;
    EXPECT_EQ(outs.info.memberCount, 0) << name;
    EXPECT_STREQ(outs.text, "xxxxxxx") << name;
    EXPECT_EQ(outs.counts[0], 0xABCDu) << name;
}

TEST(ConfigRegistry, AdapterNumbersBeyondThePortsGiveBadDevice)
{
    auto library = LibraryOver(MachineFor(kScsiAndIde));
    TestRegistry registry(*library, {}, true);
    for (const AccessorRow& row : Accessors()) {
        // Two ports exist, so 2 is the first number out of range, and 255 is the largest that fits
        // the address byte.
        for (uint32_t adapter : {2u, 16u, 255u}) {
            Outs outs;
            EXPECT_EQ(row.call(registry, adapter, outs), status::kBadDevice) << row.name << " adapter " << adapter;
            ExpectFailureOuts(row.name, outs, adapter);
        }
    }
    Outs outs;
    // Cut to one byte, 0x100 would become adapter 0, which exists. Bad device is expected because
    // the number is compared in full.
    EXPECT_EQ(registry.GetLogicalDriveAt(0x100, 0, &outs.address, nullptr), status::kBadDevice)
        << "the whole number counts";
    // The number is refused before an adapter is looked up, although the two configurations have
    // been built by then.
    EXPECT_EQ(registry.lookups, 0);
    EXPECT_EQ(registry.Count(), 2u);
}

TEST(ConfigRegistry, FailuresBeforeTheConfigurationIsReachedArePassedOn)
{
    struct Case {
        const char* what;
        const char* machine;
        Status lookupStatus;
        bool lookupFinds;
        Status openStatus;
        Status expected;
    } cases[] = {
        {"no SCSI port in the host registry", "{}", status::kOk, true, status::kOk, status::kFileNotFound},
        {"adapter registry cannot be built", kScsiAndIde, status::kNotEnoughMemory, true, status::kOk,
         status::kNotEnoughMemory},
        {"no adapter object", kScsiAndIde, status::kOk, false, status::kOk, status::kBadDevice},
        {"adapter does not open", kScsiAndIde, status::kOk, true, status::kDevNotExist, status::kDevNotExist},
    };
    // Each case starts with a new library and registry, so a failure from one case cannot carry
    // over. Within a case the accessors share one registry and must still give the same failure
    // every time, since an earlier failed call must not make a later one pass.
    for (const Case& c : cases) {
        auto library = LibraryOver(MachineFor(c.machine));
        TestRegistry registry(*library, {}, true);
        registry.lookupStatus = c.lookupStatus;
        registry.lookupFinds = c.lookupFinds;
        for (auto& adapter : registry.adapters) adapter->openStatus = c.openStatus;
        for (const AccessorRow& row : Accessors()) {
            Outs outs;
            EXPECT_EQ(row.call(registry, 0, outs), c.expected) << c.what << ": " << row.name;
            ExpectFailureOuts(row.name, outs, 0);
            // An early return must release the lock. Were it kept, another thread asking for this
            // adapter would wait forever.
            EXPECT_EQ(LockDepth(*library, 0), 0u) << c.what << ": " << row.name << " left the lock held";
        }
    }
}

TEST(ConfigRegistry, ObjectAllocationFailureEmptiesTheRegistry)
{
    auto library = LibraryOver(MachineFor(kScsiAndIde));
    TestRegistry registry(*library, {}, true);
    // One allocation is let through and the second refused, so the first configuration exists when
    // the second fails. The registry must drop it again: a half-filled registry would look like a
    // machine with one port.
    library->Memory().RefuseAfter(1);
    EXPECT_EQ(registry.BuildConfigRegistry(), status::kNotEnoughMemory);
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(registry.makes.load(), 2);

    library->Memory().Unlimited();
    EXPECT_EQ(registry.BuildConfigRegistry(), status::kOk) << "the next call builds again";
    EXPECT_EQ(registry.Count(), 2u);
    EXPECT_EQ(registry.BuildConfigRegistry(), status::kOk);
    // Two attempts belong to the failed build and two to the next one. The third call finds the
    // registry built and makes nothing.
    EXPECT_EQ(registry.makes.load(), 4) << "built once after the failure";

    registry.ReleaseConfigRegistry();
    EXPECT_EQ(registry.Count(), 0u);
}

TEST(ConfigRegistry, EntryAllocationFailureGivesNoMemoryAndKeepsTheLink)
{
    auto library = LibraryOver(MachineFor(kScsiAndIde));
    TestRegistry registry(*library, {}, true);
    // Building comes first so that the refused allocation falls on the entry read from the adapter
    // and not on the configuration objects. The status differs too: kNoMemory here,
    // kNotEnoughMemory for a failed build.
    ASSERT_EQ(registry.BuildConfigRegistry(), status::kOk);
    LockDepth(*library, 0); // the adapter's lock exists before memory runs out
    library->Memory().RefuseAfter(0);
    uint32_t counts[2] = {7, 7};
    EXPECT_EQ(registry.GetAdapterArrayCounts(0, counts), status::kNoMemory);
    // The counts keep their old value, so a failed call gives no figures that could be taken for
    // real.
    EXPECT_EQ(counts[0], 7u);
    EXPECT_EQ(registry.made.at(0)->AdapterLink(), registry.adapters[0].get());

    library->Memory().Unlimited();
    EXPECT_EQ(registry.GetAdapterArrayCounts(0, counts), status::kOk);
    // The link made before the failure is used again. The retry reads the entries without another
    // lookup.
    EXPECT_EQ(registry.lookups, 1) << "not linked again";
}

// Adapter 1 with three logical drives and one of state Unknown; the disks are
// on channel 1.
std::vector<DriveRow> ThreeDrives()
{
    // The fields are level, state, size in blocks, address and members. States in use are 0 for
    // Unknown, 3 for Online and 4 for Degraded. Disk 1:1:2 belongs to the first two drives, which
    // is what makes the choice between levels and states visible.
    return {
        {5, 4, 3000, Addr(1, 0, 0), {Addr(1, 1, 0), Addr(1, 1, 1), Addr(1, 1, 2)}},
        {1, 3, 1000, Addr(1, 0, 1), {Addr(1, 1, 2), Addr(1, 1, 3)}},
        {0, 0, 500, Addr(1, 0, 2), {Addr(1, 1, 4)}},
    };
}

// Among the drives that list a disk, the lowest level and the highest state win, in whichever
// order the drives come. Disk 1:1:2 in a Degraded RAID 5 and an Online RAID 1 gives level 1 and
// state 4. A drive without members applies to any disk, and a state other than Unknown then
// replaces the one found so far, without changing the level.
TEST(ConfigRegistry, DiskFiguresComeFromTheLogicalDrivesListingIt)
{
    struct Row {
        const char* what;
        std::vector<DriveRow> drives;
        uint32_t device;
        // An unlisted disk gives 0xFFFF and 0 on the scripted adapter but 0xFFFF and 3 on the
        // plain one, whose single entry has no members and is Online. As a signed number
        // 0x80000000 would be below 3 and lose, so that row fixes the unsigned comparison.
        uint32_t level, figure;
    } rows[] = {
        {"in levels 5 and 1, Degraded and Online", ThreeDrives(), PackDeviceAddress(1, 1, 2), 1, 4},
        {"in the RAID 5 drive only", ThreeDrives(), PackDeviceAddress(1, 1, 0), 5, 4},
        {"in the RAID 1 drive only", ThreeDrives(), PackDeviceAddress(1, 1, 3), 1, 3},
        {"only in a drive of state Unknown", ThreeDrives(), PackDeviceAddress(1, 1, 4), 0, 0},
        {"in no drive", ThreeDrives(), PackDeviceAddress(1, 1, 9), 0xFFFF, 0},
        {"same target and channel, other adapter", ThreeDrives(), PackDeviceAddress(0, 1, 2), 0xFFFF, 3},
        {"top byte of the address ignored", ThreeDrives(), 0xFF000000u | PackDeviceAddress(1, 1, 0), 5, 4},
        {"Online first, Degraded later",
         {{1, 3, 10, Addr(1, 0, 0), {Addr(1, 1, 2)}}, {5, 4, 10, Addr(1, 0, 1), {Addr(1, 1, 2)}}},
         PackDeviceAddress(1, 1, 2),
         1,
         4},
        {"states compared unsigned",
         {{1, 3, 10, Addr(1, 0, 0), {Addr(1, 1, 2)}}, {1, 0x80000000u, 10, Addr(1, 0, 1), {Addr(1, 1, 2)}}},
         PackDeviceAddress(1, 1, 2),
         1,
         0x80000000u},
        {"member-less drive after a Degraded one sets its state",
         {{5, 4, 10, Addr(1, 0, 0), {Addr(1, 1, 2)}}, {0xFFFF, 3, 0, Addr(1, 0, 1), {}}},
         PackDeviceAddress(1, 1, 2),
         5,
         3},
        {"member-less drive before a Degraded one",
         {{0xFFFF, 3, 0, Addr(1, 0, 1), {}}, {5, 4, 10, Addr(1, 0, 0), {Addr(1, 1, 2)}}},
         PackDeviceAddress(1, 1, 2),
         5,
         4},
        {"member-less drive of state Unknown is skipped",
         {{0xFFFF, 0, 0, Addr(1, 0, 1), {}}},
         PackDeviceAddress(1, 1, 7),
         0xFFFF,
         0},
    };
    for (const Row& row : rows) {
        // A new library per row means the first accessor call links and reads this row's drives,
        // not a model left by the row before.
        auto library = LibraryOver(MachineFor(kScsiAndIde));
        TestRegistry registry(*library, {1}, true);
        ASSERT_EQ(registry.BuildConfigRegistry(), status::kOk);
        // The scripted configuration exists only after the build, and its drives must be in place
        // before the first accessor reads them.
        registry.Scripted(1).drives = row.drives;
        uint32_t level = 0, figure = 0;
        EXPECT_EQ(registry.GetDeviceRaidLevel(row.device, &level), status::kOk) << row.what;
        EXPECT_EQ(level, row.level) << row.what;
        EXPECT_EQ(registry.GetDeviceArrayState(row.device, &figure), status::kOk) << row.what;
        EXPECT_EQ(figure, row.figure) << row.what;
    }
}

class ScriptedAdapterOne : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The build must come first, because config() looks up an object that the build creates.
        // The first accessor call of a test then reads the drives set here.
        ASSERT_EQ(registry.BuildConfigRegistry(), status::kOk);
        config().drives = ThreeDrives();
        // A fourth drive without members, to show that the registry then names the drive's own
        // address as its one member.
        config().drives.push_back({0xFFFF, 5, 0, Addr(1, 0, 3), {}});
        config().firmware = "TH.16.05";
        config().bios = "B1.02.03";
        config().memorySizeMB = 64;
    }
    ScriptedConfig& config() { return registry.Scripted(1); }

    // The registry refers to the library, so the library is declared first: it is then built
    // before the registry and destroyed after it.
    std::unique_ptr<Library> library = LibraryOver(MachineFor(kScsiAndIde));
    TestRegistry registry{*library, {1}, true};
};

TEST_F(ScriptedAdapterOne, LogicalDrivesByAddressAndByIndex)
{
    LogicalDriveInfo info;
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(registry.ReadLogicalDriveInfo(Addr(1, 0, 1), &info), status::kOk);
    EXPECT_EQ(info.raidLevel, 1u);
    EXPECT_EQ(info.state, 3u);
    EXPECT_EQ(info.sizeBlocks, 1000u);
    ASSERT_EQ(info.memberCount, 2);
    EXPECT_EQ(info.members[0], Addr(1, 1, 2));
    EXPECT_EQ(info.members[1], Addr(1, 1, 3));
    // The record's own address is left to the caller, so its 0xEE fill survives a successful call.
    EXPECT_EQ(info.adapter, 0xEE);

    ASSERT_EQ(registry.ReadLogicalDriveInfo(Addr(1, 0, 3), &info), status::kOk);
    EXPECT_EQ(info.state, 5u);
    ASSERT_EQ(info.memberCount, 1) << "a drive without members has itself";
    EXPECT_EQ(info.members[0], Addr(1, 0, 3));

    std::memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(registry.ReadLogicalDriveInfo(Addr(1, 0, 7), &info), status::kNotInConfig);
    EXPECT_EQ(info.raidLevel, 0xEEEEEEEEu);
    // A null info turns the call into a mere question whether the drive exists.
    EXPECT_EQ(registry.ReadLogicalDriveInfo(Addr(1, 0, 0), nullptr), status::kOk);

    // The last row asks for a member disk, not a logical drive. The status says so, yet the list
    // still holds the asked address with a count of 1.
    struct MembersRow {
        MemberAddress asked;
        Status status;
        std::vector<MemberAddress> members;
    } membersRows[] = {
        {Addr(1, 0, 0), status::kOk, {Addr(1, 1, 0), Addr(1, 1, 1), Addr(1, 1, 2)}},
        {Addr(1, 0, 3), status::kOk, {Addr(1, 0, 3)}},
        {Addr(1, 1, 2), status::kNotInConfig, {Addr(1, 1, 2)}},
    };
    for (const MembersRow& row : membersRows) {
        MemberAddress members[40] = {};
        uint32_t count = 0;
        EXPECT_EQ(registry.GetLogicalDriveMembers(row.asked, &count, members), row.status);
        ASSERT_EQ(count, row.members.size());
        for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(members[i], row.members[i]) << i;
    }

    MemberAddress address{};
    std::memset(&info, 0xEE, sizeof info);
    // The index counts from 0 in the order of the configuration, so 2 is the RAID 0 drive, and
    // with four drives 4 is the first index past the end.
    ASSERT_EQ(registry.GetLogicalDriveAt(1, 2, &address, &info), status::kOk);
    EXPECT_EQ(address, Addr(1, 0, 2));
    EXPECT_EQ(info.raidLevel, 0u);
    EXPECT_EQ(info.sizeBlocks, 500u);
    ASSERT_EQ(info.memberCount, 1);
    EXPECT_EQ(info.members[0], Addr(1, 1, 4));
    ASSERT_EQ(registry.GetLogicalDriveAt(1, 3, nullptr, &info), status::kOk);
    EXPECT_EQ(info.members[0], Addr(1, 0, 3)) << "a drive without members has its own address";
    EXPECT_EQ(registry.GetLogicalDriveAt(1, 4, &address, &info), status::kNotInConfig);

    uint32_t counts[2] = {};
    EXPECT_EQ(registry.GetAdapterArrayCounts(1, counts), status::kOk);
    EXPECT_EQ(counts[0], 4u);
    EXPECT_EQ(counts[1], 64u);
    EXPECT_EQ(registry.GetAdapterArrayCounts(1, nullptr), status::kOk);
}

TEST_F(ScriptedAdapterOne, EachAccessorOpensAndRefreshesUnderTheAdaptersLock)
{
    struct Row {
        const char* name;
        // Some accessors read the adapter afresh on each call and the rest answer from the model
        // already held. Changing a number here changes how current an answer is and how many
        // commands it costs.
        int refreshes; // besides the first, which comes with the link
    } rows[] = {
        {"GetLogicalDriveMembers", 1}, {"ReadLogicalDriveInfo", 2}, {"GetLogicalDriveAt", 0},
        {"GetDeviceRaidLevel", 0},     {"GetDeviceArrayState", 0},  {"GetAdapterVersionTexts", 1},
        {"GetAdapterArrayCounts", 0},
    };
    OpenableAdapter& adapter = *registry.adapters[1];
    for (const Row& row : rows) {
        for (const AccessorRow& accessor : Accessors()) {
            if (std::string(accessor.name) != row.name) continue;
            const size_t refreshesBefore = config().refreshDepths.size();
            const size_t opensBefore = adapter.openDepths.size();
            Outs outs;
            static_cast<void>(accessor.call(registry, 1, outs)); // only the refreshes and opens count here
            // The very first accessor call also links the configuration, which reads it once more.
            // GetLogicalDriveMembers comes first in the table and so causes 1 + 1 = 2 refreshes,
            // while later rows show just their own number.
            const size_t linkRefresh = refreshesBefore == 0 ? 1 : 0;
            EXPECT_EQ(config().refreshDepths.size() - refreshesBefore, row.refreshes + linkRefresh) << row.name;
            EXPECT_EQ(adapter.openDepths.size() - opensBefore, 1u) << row.name;
            for (size_t i = refreshesBefore; i < config().refreshDepths.size(); ++i) {
                // The depth is recorded during the refresh itself. At least 1 is asked and not
                // exactly 1, since the lock may be taken again by the thread that holds it.
                EXPECT_GE(config().refreshDepths[i], 1u) << row.name << " refreshed without the lock";
            }
            EXPECT_GE(adapter.openDepths.back(), 1u) << row.name << " opened without the lock";
            EXPECT_EQ(LockDepth(*library, 1), 0u) << row.name << " left the lock held";
            EXPECT_EQ(LockDepth(*library, 0), 0u) << row.name << " took another adapter's lock";
        }
    }
    EXPECT_EQ(registry.lookups, 1);
}

TEST_F(ScriptedAdapterOne, FailedRefreshKeepsTheModel)
{
    uint32_t counts[2] = {};
    // This call links the configuration and reads the model. Only then are refreshes made to fail
    // and the script emptied, so later answers can come from nowhere but the model held.
    ASSERT_EQ(registry.GetAdapterArrayCounts(1, counts), status::kOk);
    config().refreshStatus = status::kGenFailure;
    config().drives.clear();

    LogicalDriveInfo info;
    std::memset(&info, 0xEE, sizeof info);
    // ReadLogicalDriveInfo refreshes first and gives up when that fails, before it writes a field,
    // though the old model could still have answered.
    EXPECT_EQ(registry.ReadLogicalDriveInfo(Addr(1, 0, 1), &info), status::kGenFailure);
    EXPECT_EQ(info.raidLevel, 0xEEEEEEEEu);
    char text[8] = "xxxxxxx";
    EXPECT_EQ(registry.GetAdapterVersionTexts(1, text, sizeof text, text, sizeof text), status::kGenFailure);
    EXPECT_STREQ(text, "xxxxxxx");

    // The model as last read answers what needs no Refresh.
    MemberAddress address{};
    EXPECT_EQ(registry.GetLogicalDriveAt(1, 1, &address, nullptr), status::kOk);
    EXPECT_EQ(address, Addr(1, 0, 1));
    uint32_t level = 0;
    EXPECT_EQ(registry.GetDeviceRaidLevel(PackDeviceAddress(1, 1, 2), &level), status::kOk);
    EXPECT_EQ(level, 1u);
}

TEST_F(ScriptedAdapterOne, VersionTextsAreCutToThePlaceGiven)
{
    struct Row {
        uint32_t length;
        // Explicit lengths are needed for these strings, because a plain literal would end at its
        // first null and lose the bytes behind it.
        std::string place; // 12 bytes after the copy
    } rows[] = {
        {0, std::string("????????????")},      {1, std::string("\0???????????", 12)},
        {3, std::string("TH\0?????????", 12)}, {8, std::string("TH.16.0\0????", 12)},
        {9, std::string("TH.16.05\0???", 12)}, {12, std::string("TH.16.05\0\0\0\0", 12)},
    };
    // The length counts the terminating null: 3 leaves room for "TH", and 9 is the first that
    // holds all 8 characters. With 0 nothing is written, and with 12 the rest of the place is
    // filled with nulls.
    for (const Row& row : rows) {
        char firmware[12], bios[12];
        std::memset(firmware, '?', sizeof firmware);
        std::memset(bios, '?', sizeof bios);
        ASSERT_EQ(registry.GetAdapterVersionTexts(1, firmware, row.length, bios, row.length), status::kOk);
        EXPECT_EQ(std::string(firmware, sizeof firmware), row.place) << "length " << row.length;
        // Two characters are enough to show that the BIOS text is cut by the same rule: "B1" fits
        // from length 3 on, and below that the place looks like the firmware's.
        EXPECT_EQ(std::string(bios, 2), row.length >= 3 ? "B1" : row.place.substr(0, 2)) << "length " << row.length;
    }
    char bios[30];
    // A null place is skipped even when a length is given with it, so a caller can ask for one
    // text alone.
    EXPECT_EQ(registry.GetAdapterVersionTexts(1, nullptr, 30, bios, sizeof bios), status::kOk);
    EXPECT_STREQ(bios, "B1.02.03");

    config().firmware = "123456789012345"; // the longest text the field holds
    char firmware[30];
    ASSERT_EQ(registry.GetAdapterVersionTexts(1, firmware, sizeof firmware, nullptr, 0), status::kOk);
    EXPECT_STREQ(firmware, "123456789012345");
}

TEST(ConfigRegistry, FirstBuildIsSerialisedAcrossThreads)
{
    auto library = LibraryOver(MachineFor(kScsiAndIde));
    TestRegistry registry(*library, {}, true);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Eight threads ask for adapters 0 and 1 in turn with no build beforehand, so they compete for
    // the first build as well as for the two links.
    for (uint32_t t = 0; t < 8; ++t) {
        // The number is captured by value because the loop goes on changing it. The other two are
        // references, valid since the threads are joined before either goes out of scope.
        threads.emplace_back([&registry, &failures, t] {
            uint32_t counts[2] = {};
            if (!registry.GetAdapterArrayCounts(t % 2, counts).Ok() || counts[0] != 1) ++failures;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // A second build running alongside the first would raise this to 4, so the count catches a
    // race even when each thread got a correct answer.
    EXPECT_EQ(registry.makes.load(), 2) << "one object per port";
}

} // namespace
} // namespace veldrane
