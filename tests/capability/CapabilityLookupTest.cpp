/*
 * Tests the lookup that turns a drive's INQUIRY data into a capability record of vendor, code and
 * flags. The built-in tables are pinned first, since later expectations rest on their rows. A
 * lookup takes its key from the identifying bytes, matches it against revisions and patterns, can
 * use a maker's name found in the data, and otherwise gives a fall-back row. The
 * InquireCapabilities cases put a scripted adapter in front of the same lookup and check the
 * command sent, the scan length taken from the reply and the outcome of a failed probe.
 */
#include "capability/CapabilityTables.h"

#include "InquiryBytes.h"
#include "TablesFixture.h"
#include "common/Status.h"
#include "scsi/Layout.h"
#include "support/ScriptedAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::DriveIdentity;
using testing::Hex;
using testing::InquiryOf;
using testing::TablesOver;

// Describes no capability file, so the tables hold their built-in rows.
constexpr char kNoFile[] = R"({"currentDirectory": "C:\\work"})";

std::string VendorOf(const CapabilityRecord& record) { return record.vendorName ? record.vendorName : "(none)"; }

// The fall-back rows return further down: 0x0205 is the flags value of an unidentified drive, and
// code 7 with 0x800D that of a branded drive with no maker named.
TEST(BuiltInTables, RowCountsAndFallBackRows)
{
    TablesOver s(kNoFile);
    EXPECT_EQ(s.tables.Revisions().count, 101u);
    EXPECT_EQ(s.tables.Patterns().count, 16u);
    EXPECT_EQ(s.tables.Branded().count, 5u);

    struct Row {
        const CapabilityTable& table;
        uint32_t code, flags;
    } fallBacks[] = {{s.tables.Revisions(), 0, 0}, {s.tables.Patterns(), 0, 0x0205}, {s.tables.Branded(), 7, 0x800D}};
    for (const Row& row : fallBacks) {
        EXPECT_EQ(row.table.FallBack().vendorName, nullptr);
        EXPECT_EQ(row.table.FallBack().vendorCode, row.code);
        EXPECT_EQ(row.table.FallBack().flags, row.flags);
    }
}

// Pins all 101 revision rows without listing each one. Vendor, code and flags are checked row by
// row, both ends included; keys are compared at a run's two ends and checked only for length in
// between.
TEST(BuiltInTables, RevisionRunsStartAndEndWhereListed)
{
    TablesOver s(kNoFile);
    // The first and last key of every run of rows sharing vendor, code and flags.
    struct Row {
        std::size_t first, last;
        const char *firstKey, *lastKey, *vendor;
        uint32_t code, flags;
    } runs[] = {
        {0, 23, "D80J", "S94C", "IBM", 3, 0x0613},      {24, 27, "S136", "P61B", "IBM", 3, 0x0513},
        {28, 29, "D94N", "P94N", "IBM", 3, 0x0913},     {30, 30, "5301", "5301", "Fujitsu", 4, 0x0405},
        {31, 43, "5302", "F315", "Fujitsu", 4, 0x050D}, {44, 47, "F510", "F611", "Fujitsu", 4, 0x090D},
        {48, 66, "0340", "6331", "Seagate", 2, 0x040D}, {67, 68, "8C01", "8C02", "Seagate", 2, 0x050D},
        {69, 70, "8C32", "8C42", "Seagate", 2, 0x010D}, {71, 71, "CX02", "CX02", "Seagate", 2, 0x090D},
        {72, 72, "8762", "8762", "Seagate", 2, 0x000D}, {73, 78, "B001", "DC47", "Seagate", 2, 0x010D},
        {79, 80, "H003", "H004", "HITACHI", 6, 0x010D}, {81, 81, "H005", "H005", "HITACHI", 6, 0x090D},
        {82, 87, "0F0J", "5541", "Quantum", 1, 0x0405}, {88, 94, "8808", "887R", "Quantum", 1, 0x0401},
        {95, 99, "L708", "LYK8", "Quantum", 1, 0x0405}, {100, 100, "24.3", "24.3", "Western Digital", 5, 0x0600},
    };
    const std::vector<CapabilityRecord>& rows = s.tables.Revisions().rows;
    std::size_t next = 0;
    for (const Row& run : runs) {
        // Each run must begin right after the one before, 24 after 0 to 23, so the runs leave no
        // gap and no overlap.
        EXPECT_EQ(run.first, next);
        EXPECT_STREQ(rows[run.first].key, run.firstKey);
        EXPECT_STREQ(rows[run.last].key, run.lastKey);
        for (std::size_t r = run.first; r <= run.last; ++r) {
            EXPECT_EQ(std::strlen(rows[r].key), 4u) << r;
            EXPECT_STREQ(rows[r].vendorName, run.vendor) << r;
            EXPECT_EQ(rows[r].vendorCode, run.code) << r;
            EXPECT_EQ(rows[r].flags, run.flags) << r;
        }
        next = run.last + 1;
    }
    EXPECT_EQ(next, 101u);
}

// The expected answer for one drive. An unidentified drive still gets a filled record: its own key
// with the fall-back row's code 0 and flags 0x0205.
struct LookupCase {
    const char* what;
    DriveIdentity drive;
    uint32_t scanLength; // 0: byte 4 + 44, at most 240, as the inquiry path computes it
    bool identified;
    std::string key;
    const char* vendor;
    uint32_t code, flags;
};

// Byte 4 is the INQUIRY additional length: 91 gives a scan of 135, while 255 gives 299, cut to
// 240. The data must hold at least five bytes.
uint32_t ScanLengthFor(const std::vector<uint8_t>& data) { return std::min<uint32_t>(data[4] + 44u, 240u); }

TEST(LookupCapabilities, TheFiveStepsInOrder)
{
    const LookupCase cases[] = {
        {"exact revision", {"IBM", "DDRS-34560", "SA30"}, 0, true, "SA30", "IBM", 3, 0x0613},
        {"pattern SA??", {"IBM", "DDRS-34560", "SA55"}, 0, true, "SA55", "IBM", 3, 0x0513},
        {"pattern ?84D", {"IBM", "DCAS", "X84D"}, 0, true, "X84D", "IBM", 3, 0x0613},
        {"vendor scan: first row of the name", {"IBM", "DDRS-34560", "ZZ99"}, 0, true, "ZZ99", "IBM", 3, 0x0213},
        {"vendor scan ignores case", {"seagate", "ST1", "ZZ99"}, 0, true, "ZZ99", "Seagate", 2, 0x000D},
        {"revision compared exactly", {"IBM", "DDRS", "sa30"}, 0, true, "sa30", "IBM", 3, 0x0213},
        {"revision before vendor", {"SEAGATE", "ST1", "SA30"}, 0, true, "SA30", "IBM", 3, 0x0613},
        {"revision at the end of the product id",
         {"SEAGATE", "ST32550W 8C42", ""},
         0,
         true,
         "8C42",
         "Seagate",
         2,
         0x010D},
        {"branded, maker named", {"zq", "DISK", "ZQ07", "SEAGATE"}, 0, true, "ZQ07", "Seagate", 2, 0x810D},
        {"branded, lower-case key", {"ZQ", "DISK", "zq07", "xxQuantum", 40}, 0, true, "zq07", "Quantum", 1, 0x810D},
        {"branded, first position wins", {"ZQ", "DISK", "ZQ07", "HITACHI IBM"}, 0, true, "ZQ07", "HITACHI", 6, 0x810D},
        {"branded, no maker", {"zq", "DISK", "ZQ07"}, 0, true, "ZQ07", nullptr, 7, 0x800D},
        {"branded, maker only before 36", {"ZQ", "FUJITSU", "ZQ07"}, 0, true, "ZQ07", nullptr, 7, 0x800D},
        {"branded, scan of 36 looks at nothing",
         {"ZQ", "DISK", "ZQ07", "SEAGATE"},
         36,
         true,
         "ZQ07",
         nullptr,
         7,
         0x800D},
        {"branded, maker at the scan length",
         {"ZQ", "DISK", "ZQ07", "SEAGATE", 80},
         80,
         true,
         "ZQ07",
         nullptr,
         7,
         0x800D},
        {"ZQ vendor, other revision: vendor scan",
         {"ZQ", "DISK", "A123", "SEAGATE"},
         0,
         true,
         "A123",
         "Seagate",
         2,
         0x000D},
        {"ZQ vendor, other revision: nothing", {"ZQ", "DISK", "A123"}, 0, false, "A123", nullptr, 0, 0x0205},
        {"ZQ revision, other vendor", {"ACME", "DISK", "ZQ07", "SEAGATE"}, 0, true, "ZQ07", "Seagate", 2, 0x000D},
        {"unidentified", {"ACME", "WIDGET", "Q9Z9"}, 0, false, "Q9Z9", nullptr, 0, 0x0205},
        {"name at the scan length", {"ACME", "WIDGET", "Q9Z9", "Fujitsu", 60}, 60, false, "Q9Z9", nullptr, 0, 0x0205},
        {"name just inside the scan",
         {"ACME", "WIDGET", "Q9Z9", "Fujitsu", 60},
         61,
         true,
         "Q9Z9",
         "Fujitsu",
         4,
         0x050D},
        {"Western Digital is no pattern vendor",
         {"WDC", "", "Q9Z9", "Western Digital"},
         0,
         false,
         "Q9Z9",
         nullptr,
         0,
         0x0205},
    };
    TablesOver s(kNoFile);
    for (const LookupCase& c : cases) {
        const std::vector<uint8_t> data = InquiryOf(c.drive);
        // The scan length limits where a name may start, not where it ends: Fujitsu at byte 60 is
        // missed with a scan of 60 and found with 61.
        const uint32_t scan = c.scanLength ? c.scanLength : ScanLengthFor(data);
        CapabilityRecord record;
        // A nonzero fill, so that a field the lookup leaves unwritten, the terminator of key
        // included, cannot pass as a correct zero or null.
        std::memset(&record, 0xAB, sizeof record);
        EXPECT_EQ(s.tables.LookupCapabilities(data.data(), scan, &record, static_cast<uint32_t>(data.size())),
                  c.identified)
            << c.what;
        EXPECT_EQ(std::string(record.key, 4), c.key) << c.what;
        EXPECT_EQ(record.key[4], 0) << c.what;
        EXPECT_EQ(VendorOf(record), c.vendor ? c.vendor : "(none)") << c.what;
        EXPECT_EQ(record.vendorCode, c.code) << c.what;
        EXPECT_EQ(record.flags, c.flags) << c.what;
        // Without a record the answer is the same.
        EXPECT_EQ(s.tables.LookupCapabilities(data.data(), scan, nullptr, static_cast<uint32_t>(data.size())),
                  c.identified)
            << c.what;
    }
}

// A name must lie wholly inside the data and inside the first 240 bytes, however large a scan
// length the caller passes.
TEST(LookupCapabilities, ReadsOnlyTheBytesGivenAndAtMost240)
{
    TablesOver s(kNoFile);
    CapabilityRecord record{};
    // Twenty bytes with the vendor at 8: the key comes from the zeros past the
    // data, the vendor from the scan. The vector is exactly as long as the data.
    std::vector<uint8_t> shortData = {0,   0,   2,   2,   15,  0,   0,   0,   'I', 'B',
                                      'M', ' ', ' ', ' ', ' ', ' ', 'D', 'S', 'K', ' '};
    EXPECT_TRUE(s.tables.LookupCapabilities(shortData.data(), 240, &record, 20));
    // The key is the four bytes ending at the last one that is neither blank nor zero. Here that
    // is K at byte 18, so bytes 15 to 18 are taken and the blank at 19 is dropped.
    EXPECT_EQ(std::string(record.key, 4), " DSK");
    EXPECT_EQ(record.vendorCode, 3u);
    EXPECT_EQ(record.flags, 0x0213u);

    // A name cut by the end of the data is no match.
    std::vector<uint8_t> cut(shortData.begin(), shortData.begin() + 10);
    EXPECT_FALSE(s.tables.LookupCapabilities(cut.data(), 240, &record, 10));
    EXPECT_EQ(record.flags, 0x0205u);

    // A branded drive whose maker's name crosses byte 240 of longer data.
    DriveIdentity drive{"ZQ", "DISK", "ZQ07", "SEAGATE", 236, 256};
    std::vector<uint8_t> wide = InquiryOf(drive);
    // Still identified, since vendor and revision mark the drive as branded; code 7 below shows
    // that no maker was found. SEAGATE at 236 runs to byte 242.
    EXPECT_TRUE(s.tables.LookupCapabilities(wide.data(), 0xFFFFFFFF, &record, 256));
    EXPECT_EQ(record.vendorCode, 7u);
    drive.tailAt = 233; // ends at byte 239
    wide = InquiryOf(drive);
    EXPECT_TRUE(s.tables.LookupCapabilities(wide.data(), 0xFFFFFFFF, &record, 256));
    EXPECT_EQ(record.vendorCode, 2u);

    // No data at all: the zero key, not identified.
    EXPECT_FALSE(s.tables.LookupCapabilities(nullptr, 240, &record, 240));
    EXPECT_EQ(std::string(record.key, 4), std::string(4, '\0'));
    EXPECT_EQ(record.flags, 0x0205u);
}

// Code 5 has a revision row but no pattern row, so it is not found. On a miss the record is still
// filled from the fall-back row, and vendorCode becomes 0 rather than the code asked for.
TEST(GetVendorDefaults, FirstPatternRowOfTheCodeElseFallBack)
{
    TablesOver s(kNoFile);
    struct Row {
        uint32_t code;
        bool found;
        const char* key;
        const char* vendor;
        uint32_t flags;
    } rows[] = {
        {1, true, "88??", "Quantum", 0x0405},
        {2, true, "", "Seagate", 0x000D},
        {3, true, "", "IBM", 0x0213},
        {4, true, "F3??", "Fujitsu", 0x050D},
        {6, true, "H0??", "HITACHI", 0x000D},
        {5, false, "", nullptr, 0x0205},
        {7, false, "", nullptr, 0x0205},
        {0, false, "", nullptr, 0x0205},
        {0x12345678, false, "", nullptr, 0x0205},
    };
    for (const Row& row : rows) {
        CapabilityRecord record;
        std::memset(&record, 0xAB, sizeof record);
        EXPECT_EQ(s.tables.GetVendorDefaults(row.code, &record), row.found) << row.code;
        EXPECT_STREQ(record.key, row.key) << row.code;
        EXPECT_EQ(VendorOf(record), row.vendor ? row.vendor : "(none)") << row.code;
        EXPECT_EQ(record.vendorCode, row.found ? row.code : 0u) << row.code;
        EXPECT_EQ(record.flags, row.flags) << row.code;
    }
    EXPECT_TRUE(s.tables.Loaded());
}

// InquireCapabilities through an adapter whose commands are answered from a
// table, on port 0 of a one-port machine.
struct InquirySetup {
    // Must stay ahead of adapter, which is built from this library's context: members are
    // initialised in the order declared and destroyed in reverse.
    TablesOver s{R"({"currentDirectory": "C:\\work", "ports": [{"driver": "aic78xx", "initiatorId": 7,
                    "buses": [{}]}]})"};
    testing::ScriptedAdapter adapter{s.library->Context(), 0, 0xC000};
};

TEST(InquireCapabilities, SendsTheProbeInquiryAndLooksUpTheReply)
{
    struct Row {
        const char* what;
        DriveIdentity drive;
        uint8_t additionalLength; // byte 4
        Status status;
        uint32_t code, flags;
    } rows[] = {
        {"identified", {"IBM", "DDRS-34560", "SA30"}, 91, status::kOk, 3, 0x0613},
        {"unidentified", {"ACME", "WIDGET", "Q9Z9"}, 91, status::kNoCapability, 0, 0x0205},
        // The scan covers byte 4 + 44 bytes: a maker named at 60 needs byte 4 above 16.
        {"scan of 75 bytes", {"ZQ", "DISK", "ZQ07", "SEAGATE", 60}, 31, status::kOk, 2, 0x810D},
        {"scan of 60 bytes", {"ZQ", "DISK", "ZQ07", "SEAGATE", 60}, 16, status::kOk, 7, 0x800D},
        {"scan of 61 bytes", {"ZQ", "DISK", "ZQ07", "SEAGATE", 60}, 17, status::kOk, 2, 0x810D},
        // At most 240: data beyond it in the data area is not looked at.
        {"maker crossing byte 240", {"ZQ", "DISK", "ZQ07", "SEAGATE", 236, 250}, 255, status::kOk, 7, 0x800D},
        {"maker ending at byte 239", {"ZQ", "DISK", "ZQ07", "SEAGATE", 233, 250}, 255, status::kOk, 2, 0x810D},
    };
    for (const Row& row : rows) {
        InquirySetup t;
        std::vector<uint8_t> data = InquiryOf(row.drive);
        data[4] = row.additionalLength;
        t.adapter.Answer(1, 5, {status::kOk, data});
        CapabilityRecord record{};
        // kNoCapability still comes with a filled record, the drive's key and the fall-back row,
        // unlike a failed probe, which writes nothing.
        EXPECT_EQ(t.s.tables.InquireCapabilities(t.adapter, 1, 5, &record), row.status) << row.what;
        EXPECT_EQ(std::string(record.key, 4), row.drive.revision) << row.what;
        EXPECT_EQ(record.vendorCode, row.code) << row.what;
        EXPECT_EQ(record.flags, row.flags) << row.what;

        ASSERT_EQ(t.adapter.sent.size(), 1u) << row.what;
        EXPECT_EQ(t.adapter.sent[0].channel, 1);
        EXPECT_EQ(t.adapter.sent[0].target, 5);
        // An allocation length of F0h asks for 240 bytes, the same limit the scan is cut to.
        EXPECT_EQ(Hex(t.adapter.sent[0].cdb), "12 00 00 00 F0 00");
        // The reply stays in the data area for the caller.
        EXPECT_EQ(Hex(t.adapter.GetBuffer(0), 36), Hex(data.data(), 36)) << row.what;
    }
}

// Callers can tell a failed probe from an unknown drive: the probe's own status comes back and no
// fall-back row is written. A reply of 36 zeros counts as a failure too, although the command
// itself succeeded.
TEST(InquireCapabilities, ProbeFailureIsReturnedAndTheRecordLeftAlone)
{
    struct Row {
        const char* what;
        testing::ScriptedAnswer answer;
        Status status;
    } rows[] = {
        {"check condition", {scsi::kCheckCondition, {}}, scsi::kCheckCondition},
        {"host I/O error", {status::kIoDevice, {}}, status::kIoDevice},
        {"empty data", {status::kOk, std::vector<uint8_t>(36, 0)}, status::kNoInquiryData},
    };
    for (const Row& row : rows) {
        InquirySetup t;
        t.adapter.Answer(0, 3, row.answer);
        CapabilityRecord record;
        std::memset(&record, 0xAB, sizeof record);
        CapabilityRecord untouched = record;
        EXPECT_EQ(t.s.tables.InquireCapabilities(t.adapter, 0, 3, &record), row.status) << row.what;
        EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0) << row.what;
    }
}

TEST(InquireCapabilities, ShortReplyIsPaddedWithTheProbesZeros)
{
    InquirySetup t;
    // Sixteen bytes: vendor only. The rest of the 240 bytes reads as zeros,
    // whatever an earlier command left in the data area.
    std::vector<uint8_t> earlier = InquiryOf({"SEAGATE", "ST1", "8C42"});
    // The first round puts a longer reply with revision 8C42 in the data area, so there is
    // something that could leak into the second lookup.
    t.adapter.Answer(0, 4, {status::kOk, earlier});
    CapabilityRecord record{};
    ASSERT_EQ(t.s.tables.InquireCapabilities(t.adapter, 0, 4, &record), status::kOk);
    EXPECT_EQ(record.flags, 0x010Du);

    std::vector<uint8_t> reply = {0, 0, 2, 2, 31, 0, 0, 0, 'I', 'B', 'M', ' ', ' ', ' ', ' ', ' '};
    t.adapter.Answer(0, 4, {status::kOk, reply});
    ASSERT_EQ(t.s.tables.InquireCapabilities(t.adapter, 0, 4, &record), status::kOk);
    // M at byte 10 is the last byte that is neither blank nor zero, so the key is bytes 7 to 10
    // and begins with a zero. The explicit length 4 keeps that zero in the expected string.
    EXPECT_EQ(std::string(record.key, 4), std::string("\0IBM", 4)) << "the last identifying bytes";
    EXPECT_EQ(record.vendorCode, 3u);
    // 0x0213 belongs to the row found by the name IBM. Had 8C42 survived from the earlier reply,
    // the flags would be 0x010D again.
    EXPECT_EQ(record.flags, 0x0213u);
}

} // namespace
} // namespace veldrane
