// The fiber-channel array's configuration from literal query replies: the
// identification, the logical drive table with its mappings and sizes, the
// absurd counts, and the 15-second throttle.
#include "adapters/fiber/FiberArrayConfig.h"

#include "adapters/Adapter.h"
#include "common/Bytes.h"
#include "scsi/Layout.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

// Answers the array's queries by their code (byte 2) with literal bytes; a
// code without an answer gets `refusal`. It counts the queries.
class QueryAdapter : public Adapter {
public:
    using Adapter::Adapter;
    Status Open() override { return status::kOk; }
    Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override
    {
        sent.emplace_back(cdb, cdb + cdbLength);
        EXPECT_EQ(channel, 0);
        EXPECT_EQ(target, 0);
        auto it = replies.find(cdb[2]);
        if (it == replies.end()) return refusal;
        uint8_t* area = GetBuffer(1);
        std::memcpy(area, it->second.data(), std::min<size_t>(it->second.size(), BufferCapacity()));
        return status::kOk;
    }
    std::map<uint8_t, std::vector<uint8_t>> replies;
    Status refusal = scsi::kCheckCondition;
    std::vector<std::vector<uint8_t>> sent;
};

std::vector<uint8_t> Identification(uint32_t model, uint8_t major, uint8_t minor, uint32_t memory)
{
    std::vector<uint8_t> reply(28, 0);
    WriteLe32(&reply[0], model);
    reply[4] = major;
    reply[5] = minor;
    WriteLe32(&reply[24], memory);
    return reply;
}

struct Member {
    uint8_t channel, target;
    uint32_t blocks;
};
struct FiberDrive {
    uint8_t state, raidType;
    std::vector<std::vector<Member>> groups;
    uint8_t groupCount = 0xFF; // when not 0xFF, the count the record claims
};

std::vector<uint8_t> Table(const std::vector<FiberDrive>& drives, uint8_t claimed = 0xFF)
{
    std::vector<uint8_t> reply(0x1400, 0);
    reply[8] = claimed != 0xFF ? claimed : static_cast<uint8_t>(drives.size());
    for (size_t i = 0; i < drives.size() && 12 + (i + 1) * 420 <= reply.size(); ++i) {
        uint8_t* record = &reply[12 + i * 420];
        record[0] = drives[i].state;
        record[1] = drives[i].raidType;
        record[2] = drives[i].groupCount != 0xFF ? drives[i].groupCount : static_cast<uint8_t>(drives[i].groups.size());
        for (size_t g = 0; g < drives[i].groups.size() && g < 8; ++g) {
            uint8_t* group = record + 4 + g * 52;
            group[0] = static_cast<uint8_t>(drives[i].groups[g].size());
            for (size_t m = 0; m < drives[i].groups[g].size() && m < 4; ++m) {
                uint8_t* member = group + 4 + m * 12;
                member[0] = drives[i].groups[g][m].channel;
                member[1] = drives[i].groups[g][m].target;
                WriteLe32(member + 8, drives[i].groups[g][m].blocks);
            }
        }
    }
    return reply;
}

class FiberArrayConfigTest : public ::testing::Test {
protected:
    std::shared_ptr<sim::Machine> machine =
        MachineFor(R"({"clock": {"wallSeconds": 1000}, "ports": [{"driver": "vestak", "buses": [{}]}]})");
    std::unique_ptr<Library> library = LibraryOver(machine);
    QueryAdapter adapter{library->Context(), 0, 49152};
    FiberArrayConfig config{library->Context()};
};

TEST_F(FiberArrayConfigTest, QueryBlock)
{
    EXPECT_EQ(config.LinkAdapter(&adapter), scsi::kCheckCondition);
    ASSERT_FALSE(adapter.sent.empty());
    EXPECT_EQ(adapter.sent[0], (std::vector<uint8_t>{0x20, 0, 0x1C, 0, 0, 0, 0, 0x14, 0, 0}));
}

TEST_F(FiberArrayConfigTest, Identification)
{
    struct Row {
        uint32_t model;
        const char* name;
    } rows[] = {{1, "Brantix LX"},      {2, "Brantix MX"}, {4, "Brantix TX"},
                {0x0302, "Brantix MX"}, {0, "Brantix"},    {5, "Brantix"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        QueryAdapter one{library->Context(), 0, 49152};
        FiberArrayConfig fresh{library->Context()};
        one.replies[0x1C] = Identification(row.model, 3, 7, 67108864);
        one.replies[0x61] = Table({});
        ASSERT_EQ(fresh.LinkAdapter(&one), status::kOk);
        EXPECT_STREQ(one.Name(), row.name);
        EXPECT_EQ(one.ModelCode(), row.model);
        EXPECT_STREQ(fresh.FirmwareVersion(), "3.07");
        EXPECT_EQ(fresh.MemorySizeMB(), 64u);
    }
}

TEST_F(FiberArrayConfigTest, FailedIdentificationIsRetriedNextTime)
{
    adapter.refusal = status::kInvalidParameter;
    EXPECT_EQ(config.LinkAdapter(&adapter), status::kInvalidParameter);
    EXPECT_STREQ(adapter.Name(), "Brantix/null");
    EXPECT_STREQ(config.FirmwareVersion(), "-");
    EXPECT_FALSE(config.Identified());
    adapter.replies[0x1C] = Identification(2, 1, 0, 1 << 20);
    adapter.replies[0x61] = Table({});
    EXPECT_EQ(config.Refresh(), status::kOk);
    EXPECT_STREQ(adapter.Name(), "Brantix MX");
    EXPECT_STREQ(config.FirmwareVersion(), "1.00");
}

TEST_F(FiberArrayConfigTest, LogicalDrivesFromTheTable)
{
    adapter.replies[0x1C] = Identification(2, 3, 7, 0);
    adapter.replies[0x61] = Table({
        {0x03, 5, {{{0, 1, 1000000}, {0, 2, 1000000}, {1, 3, 1000000}, {1, 4, 1000000}}}},
        {0x03, 0x86, {{{0, 5, 500}, {0, 6, 500}}, {{1, 5, 500}, {1, 6, 500}}}},
        {0x05, 7, {{{0, 8, 700}}}},
        {0xFF, 1, {{{0, 9, 100}, {1, 9, 100}}}},
        {0x04, 0, {}},
    });
    ASSERT_EQ(config.LinkAdapter(&adapter), status::kOk);
    ASSERT_EQ(config.LogicalDriveCount(), 5u);
    struct Row {
        uint32_t raidLevel, state, sizeBlocks;
        std::vector<MemberAddress> members;
    } rows[] = {
        // RAID 5 over four disks of a million blocks: three hold data.
        {5, 3, 3000000, {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}}},
        // RAID type 86h: bit 7 dropped, 6 is RAID 10.
        {10, 3, 2000, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}}},
        // Type 7 has no level and its size is left as summed; state 05h is unknown.
        {0xFFFF, 0, 700, {{8, 0, 0}}},
        {1, 1, 100, {{9, 0, 0}, {9, 1, 0}}},
        {0, 6, 0, {}},
    };
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const LogicalDriveEntry* entry = config.Entry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->raidLevel, rows[i].raidLevel);
        EXPECT_EQ(entry->state, rows[i].state);
        EXPECT_EQ(entry->sizeBlocks, rows[i].sizeBlocks);
        // No host device on the port: the drive's address is target i, channel 0.
        EXPECT_EQ(entry->address.target, i);
        EXPECT_EQ(entry->address.channel, 0);
        EXPECT_EQ(entry->address.adapter, 0);
        ASSERT_EQ(entry->memberCount, rows[i].members.size());
        for (size_t m = 0; m < rows[i].members.size(); ++m) {
            EXPECT_EQ(entry->members[m].target, rows[i].members[m].target);
            EXPECT_EQ(entry->members[m].channel, rows[i].members[m].channel);
        }
    }
}

TEST_F(FiberArrayConfigTest, AbsurdRepliesStayWithinTheReply)
{
    // 255 drives claimed where 12 records fit; a record claiming 200 groups
    // of which 8 are read, each claiming more members than the 4 read; block
    // counts whose sum passes 32 bits.
    FiberDrive absurd{0x03, 0, {}, 200};
    for (int g = 0; g < 8; ++g) absurd.groups.push_back({{0, 1, 0xF0000000u}, {0, 2, 0xF0000000u}});
    std::vector<FiberDrive> drives(12, FiberDrive{0x03, 0, {{{0, 1, 10}}}});
    drives[0] = absurd;
    std::vector<uint8_t> table = Table(drives, 255);
    table[12 + 4] = 9; // group 0 of record 0 claims 9 members
    adapter.replies[0x1C] = Identification(1, 1, 0, 0);
    adapter.replies[0x61] = table;
    ASSERT_EQ(config.LinkAdapter(&adapter), status::kOk);
    EXPECT_EQ(config.LogicalDriveCount(), 12u);
    EXPECT_EQ(config.Entry(0)->sizeBlocks, 0xFFFFFFFFu);
    // Targets 1 and 2 of channel 0, each once, and the zero entries the first
    // group claims beyond its two (channel 0, target 0).
    EXPECT_EQ(config.Entry(0)->memberCount, 3u);
    EXPECT_EQ(config.Entry(11)->sizeBlocks, 10u);
}

TEST_F(FiberArrayConfigTest, ShortTableReplyReadsAsZeros)
{
    // The data area holds an earlier table of three drives; the next reply
    // gives only its count (3) and nothing behind it.
    adapter.replies[0x1C] = Identification(1, 1, 0, 0);
    adapter.replies[0x61] = Table({{0x03, 1, {{{0, 1, 10}}}}, {0x03, 1, {{{0, 2, 10}}}}, {0x03, 1, {{{0, 3, 10}}}}});
    ASSERT_EQ(config.LinkAdapter(&adapter), status::kOk);
    ASSERT_EQ(config.LogicalDriveCount(), 3u);
    adapter.replies[0x61] = {0, 0, 0, 0, 0, 0, 0, 0, 3};
    machine->AdvanceSeconds(15);
    ASSERT_EQ(config.Refresh(), status::kOk);
    ASSERT_EQ(config.LogicalDriveCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(config.Entry(i)->memberCount, 0u);
        EXPECT_EQ(config.Entry(i)->state, 0u);
        EXPECT_EQ(config.Entry(i)->sizeBlocks, 0u);
    }
}

TEST_F(FiberArrayConfigTest, RefreshAtMostEveryFifteenSeconds)
{
    adapter.replies[0x1C] = Identification(1, 1, 0, 0);
    adapter.replies[0x61] = Table({});
    ASSERT_EQ(config.LinkAdapter(&adapter), status::kOk);
    EXPECT_EQ(adapter.sent.size(), 2u); // identification, table
    machine->AdvanceSeconds(10);
    EXPECT_EQ(config.Refresh(), status::kOk);
    EXPECT_EQ(adapter.sent.size(), 2u);
    machine->AdvanceSeconds(5);
    EXPECT_EQ(config.Refresh(), status::kOk);
    EXPECT_EQ(adapter.sent.size(), 3u); // the table again, identification only once
    EXPECT_EQ(adapter.sent.back()[2], 0x61);
    // A failing table query keeps the entries and is tried again at once.
    adapter.replies.erase(0x61);
    machine->AdvanceSeconds(15);
    EXPECT_EQ(config.Refresh(), scsi::kCheckCondition);
    EXPECT_EQ(config.Refresh(), scsi::kCheckCondition);
    EXPECT_EQ(adapter.sent.size(), 5u);
}

} // namespace
} // namespace veldrane
