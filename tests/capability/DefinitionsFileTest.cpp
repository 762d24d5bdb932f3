/*
 * Checks how the lines of ZQExtDef.txt change the flags of the built-in capability tables, first
 * line by line and then through a file on a simulated machine. Each test builds its own
 * TablesOver, takes a snapshot of the flags where it needs one, applies the definitions and
 * compares the result with the snapshot plus the expected changes. The machine's request log shows
 * when the file is opened, how often, and that it is closed again. The tables keep their changes
 * once made, so a snapshot has to be taken before loading. The last two tests cover repeated
 * lookups and two threads that race for the first one.
 */
#include "capability/CapabilityTables.h"

#include "InquiryBytes.h"
#include "TablesFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::ExpectRequestsOf;
using testing::MachineWithDefinitions;
using testing::MachineWithFile;
using testing::RequestsOf;
using testing::TablesOver;

// Expected change: the flags of one row, or none at all.
struct Change {
    // None is the default, so an empty Change in a row below means that the line must leave the
    // flags alone.
    enum Table { None, Revision, Pattern } table = None;
    const char* key = "";
    uint32_t flags = 0;
};

// Puts the flags of the three tables into one vector: revisions, then patterns, then branded rows.
// FlagIndex computes positions in this order, so the two must change together.
std::vector<uint32_t> AllFlags(const CapabilityTables& tables)
{
    std::vector<uint32_t> flags;
    for (const CapabilityTable* table : {&tables.Revisions(), &tables.Patterns(), &tables.Branded()}) {
        for (const CapabilityRecord& row : table->rows) flags.push_back(row.flags);
    }
    return flags;
}

// Index of the row in the AllFlags order.
std::size_t FlagIndex(const CapabilityTables& tables, const Change& change)
{
    // Anything but Revision is looked up among the patterns, so a Change of None must not get
    // here; ExpectOnly filters it out.
    const CapabilityTable& table = change.table == Change::Revision ? tables.Revisions() : tables.Patterns();
    const std::size_t base = change.table == Change::Revision ? 0 : tables.Revisions().rows.size();
    // Find returns a reference into the table's rows, so the distance from the first row is the
    // index. With n revision rows, the pattern row at index 2 lands at n + 2. For an unknown key
    // Find reports a failure and returns the fallback instead, and the index then means nothing.
    return base + static_cast<std::size_t>(&TablesOver::Find(table, change.key) - table.rows.data());
}

// Only the expected row differs from the built-in flags.
void ExpectOnly(const TablesOver& s, const std::vector<uint32_t>& before, const std::vector<Change>& changes,
                const std::string& what)
{
    // Comparing the complete vectors also catches a row that changed although no Change names it.
    std::vector<uint32_t> expected = before;
    for (const Change& change : changes) {
        if (change.table != Change::None) expected[FlagIndex(s.tables, change)] = change.flags;
    }
    EXPECT_EQ(AllFlags(s.tables), expected) << what;
}

struct LineCase {
    std::string line;
    Change change;
};

const LineCase kLineCases[] = {
    {"D80J 0x1\n", {Change::Revision, "D80J", 0x0001}},
    {"D80J\t1555\n", {Change::Revision, "D80J", 1555}},
    {"D8 7\n", {Change::Revision, "D80J", 7}}, // first row beginning with D8
    {"S 9\n", {Change::Revision, "S80J", 9}},  // first row beginning with S
    {"8C4 0x55\n", {Change::Revision, "8C42", 0x55}},
    {"H0 0x20\n", {Change::Revision, "H003", 0x20}}, // the revision table comes first
    {"24.3 0x1\n", {Change::Revision, "24.3", 0x1}},
    {"D80J none\n", {Change::Revision, "D80J", 0}},
    {"SA77 0\n", {Change::Pattern, "SA??", 0}},
    {"F3?? 0x90d\n", {Change::Pattern, "F3??", 0x090D}},
    {"H09X 0x20\n", {Change::Pattern, "H0??", 0x20}},
    {"X84D 1\n", {Change::Pattern, "?84D", 1}},
    {"SA30X 3\n", {Change::Pattern, "SA??", 3}}, // too long a key for a revision, yet the line begins with SA
    {"XYZW 5\n", {}},
    {"   D80J 5\n", {}},
    {"\tD80J 5\n", {}},
    {"D80J\n", {}}, // the key includes the line feed
    {"\n", {}},
    {"H0\n", {}},
    {"D80JX 3\n", {}},
    {"d80j 0x1\n", {}}, // keys are compared exactly
    {"D80J 4294967296\n", {}},
    {"D80J 0x100000000\n", {}},
};

TEST(DefinitionLines, EachLineChangesAtMostOneRow)
{
    for (const LineCase& c : kLineCases) {
        // New tables for each line, since an earlier line's change would otherwise show up in the
        // next comparison.
        TablesOver s(R"({"currentDirectory": "C:\\work"})");
        const std::vector<uint32_t> before = AllFlags(s.tables);
        s.tables.ApplyDefinitionLine(c.line.data(), c.line.size());
        ExpectOnly(s, before, {c.change}, c.line);
    }
}

TEST(DefinitionsFile, ReadThroughTheHostOnTheFirstLookup)
{
    struct FileCase {
        const char* what;
        std::string content;
        std::vector<Change> changes;
    } cases[] = {
        {"one line each",
         "D80J 0x1\nSA77 0\nF3?? 0x90d\nXYZW 5\n   S80J 5\nS80J\n",
         {{Change::Revision, "D80J", 1}, {Change::Pattern, "SA??", 0}, {Change::Pattern, "F3??", 0x090D}}},
        {"later lines win", "D80J 0x1\nD8 7\n", {{Change::Revision, "D80J", 7}}},
        {"no final line feed", "SA77 0\nD80J 0x1", {{Change::Pattern, "SA??", 0}, {Change::Revision, "D80J", 1}}},
        {"key alone on the last line",
         "S80J 0x3\nD80J",
         {{Change::Revision, "S80J", 3}, {Change::Revision, "D80J", 0}}},
        {"carriage returns",
         "D80J 0x21\r\nS80J 0x22\r\nD8\r\nSA\r\n",
         {{Change::Revision, "D80J", 0x21}, {Change::Revision, "S80J", 0x22}}},
        {"carriage return and line feed in different reads",
         std::string(509, '\n') + "SA\r\nS80J 0x3\n",
         {{Change::Revision, "S80J", 3}}},
        {"a piece of 127 characters, then the rest as a line",
         std::string(127, 'x') + "D80J 0x5\n",
         {{Change::Revision, "D80J", 5}}},
        {"a value beyond the piece is lost", "D80J" + std::string(123, ' ') + "0x7\n", {{Change::Revision, "D80J", 0}}},
        {"126 characters and the line feed are one line",
         "D80J 0x7" + std::string(118, ' ') + "\n",
         {{Change::Revision, "D80J", 7}}},
        {"long line of blanks", std::string(1000, ' ') + "\nS80J 0x4\n", {{Change::Revision, "S80J", 4}}},
        {"zero bytes are characters",
         std::string("D80J\0 0x1\nD8\0J 7\nS80J 0x3\n", 26),
         {{Change::Revision, "S80J", 3}}},
        {"binary bytes",
         std::string("\xFF\xFE\x00\x1A\x80\n\x01\x02 9\nS80J 0x3\n", 21),
         {{Change::Revision, "S80J", 3}}},
        {"numbers beyond 32 bits",
         "D80J 99999999999\nS80J 0x100000000\nSA30 4294967295\n",
         {{Change::Revision, "SA30", 0xFFFFFFFF}}},
        {"empty file", "", {}},
    };
    for (const FileCase& c : cases) {
        TablesOver s(MachineWithDefinitions(c.content));
        const std::vector<uint32_t> before = AllFlags(s.tables);
        EXPECT_FALSE(s.tables.Loaded());
        // Building the tables must not touch the file; the open belongs to LoadDefinitions.
        ASSERT_TRUE(RequestsOf(*s.machine, sim::Operation::Open).empty()) << c.what;
        s.tables.LoadDefinitions();
        EXPECT_TRUE(s.tables.Loaded());
        ExpectOnly(s, before, c.changes, c.what);

        // Opened for reading, existing only, and closed again.
        SCOPED_TRACE(c.what);
        // The path is the bare file name, so the machine's current directory decides which file is
        // meant.
        ExpectRequestsOf(*s.machine, {Operation::Open, Operation::Close},
                         {{.operation = Operation::Open,
                           .path = "ZQExtDef.txt",
                           .access = 0x80000000u,
                           .disposition = 3,
                           .result = 0},
                          {.operation = Operation::Close}});
    }
}

TEST(DefinitionsFile, MissingOrElsewhereLeavesTheBuiltInFlags)
{
    // The current directory is C:\work in all three, with the file absent, one level up or one
    // level down. Neither the parent nor a subdirectory may be searched.
    const std::string machines[] = {
        R"({"currentDirectory": "C:\\work"})",
        MachineWithFile("C:\\ZQExtDef.txt", "D80J 0x1\n"),
        MachineWithFile("C:\\work\\sub\\ZQExtDef.txt", "D80J 0x1\n"),
    };
    for (const std::string& machine : machines) {
        TablesOver s(machine);
        const std::vector<uint32_t> before = AllFlags(s.tables);
        s.tables.LoadDefinitions();
        // Loaded tells that the attempt was made, not that a file was found.
        EXPECT_TRUE(s.tables.Loaded());
        EXPECT_EQ(AllFlags(s.tables), before) << machine;
        // The failed open gives nothing to close, so no Close is expected after it.
        ExpectRequestsOf(*s.machine, {Operation::Open, Operation::Close},
                         {{.operation = Operation::Open, .result = 2}});
    }
}

TEST(DefinitionsFile, ReadOnceAndTheChangesServeEveryLookup)
{
    TablesOver s(MachineWithDefinitions("SA30 0x1\n"));
    const std::vector<uint8_t> drive = testing::InquiryOf({"IBM", "DDRS-34560", "SA30"});
    CapabilityRecord record{};
    for (int i = 0; i < 2; ++i) {
        // 96 is the length InquiryOf gives the data by default; the two have to stay equal. The
        // second pass must find the changed flags without another read.
        EXPECT_TRUE(s.tables.LookupCapabilities(drive.data(), 135, &record, 96));
        EXPECT_EQ(record.flags, 0x0001u);
    }
    // Neither this call nor the explicit load after it may open the file again, so the log still
    // holds a single path.
    EXPECT_TRUE(s.tables.GetVendorDefaults(3, &record));
    s.tables.LoadDefinitions();
    EXPECT_EQ(testing::PathsOf(*s.machine, sim::Operation::Open), std::vector<std::string>{"ZQExtDef.txt"});

    // A second instance (a library loaded anew) reads the file again.
    CapabilityTables again(s.library->HostOf());
    // Both instances share one machine and its log, hence 2 opens: one from each.
    EXPECT_TRUE(again.GetVendorDefaults(3, &record));
    EXPECT_EQ(testing::PathsOf(*s.machine, sim::Operation::Open).size(), 2u);
}

TEST(DefinitionsFile, TwoThreadsLookingUpAtOnceReadItOnceAndBothSeeIt)
{
    // The row that matters comes after 4000 empty lines, at the very end of the file. A thread
    // that went ahead before the load was complete would still see the built-in flags of SA30.
    TablesOver s(MachineWithDefinitions(std::string(4000, '\n') + "SA30 0x1\n"));
    const std::vector<uint8_t> drive = testing::InquiryOf({"IBM", "DDRS-34560", "SA30"});
    // Both threads start their lookup together. A counter, not std::latch:
    // the mingw runtime's atomic wait can miss a wake-up and hang under Wine.
    std::atomic<int> arrived{0};
    // Each thread writes its own element, so no lock is needed; the joins make both writes visible
    // to the checks below.
    uint32_t flags[2] = {};
    auto lookup = [&](int i) {
        CapabilityRecord record{};
        arrived.fetch_add(1);
        while (arrived.load() < 2) std::this_thread::yield();
        s.tables.LookupCapabilities(drive.data(), 135, &record, 96);
        flags[i] = record.flags;
    };
    std::thread first(lookup, 0);
    std::thread second(lookup, 1);
    first.join();
    second.join();
    EXPECT_EQ(flags[0], 0x0001u);
    EXPECT_EQ(flags[1], 0x0001u);
    // One open for two simultaneous lookups: the second thread has to wait for the first one's
    // load instead of starting its own.
    EXPECT_EQ(RequestsOf(*s.machine, sim::Operation::Open).size(), 1u);
}

} // namespace
} // namespace veldrane
