// Every adapter family's row through the same checks: its class finds it (with
// or without the high bits of a class value), and what differs by family is
// what its row says: its port drivers, numbering, logical drives, IDE disks,
// and how a firmware image reaches a disk (the plan of a chunked download in
// the row's chunks).
#include "registry/Families.h"

#include "capability/CapabilityRecord.h"
#include "commands/DownloadPlan.h"
#include "veldrane.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrane {
namespace {

struct Expected {
    const char* name;
    uint32_t adapterClass;
    const char* firstDriver; // null: no driver makes a port one of the family
    uint32_t drivers;
    bool numberedAmongAll;
    bool hasLogicalDrives;
    bool ideDisks;
    uint32_t chunk; // 0: no firmware download
};

// The families as the library describes them: plain SCSI and IDE ports and
// the class of unknown drivers are numbered among all adapters and have no
// logical drives; the RAID and array families number their own adapters. A
// Mylex controller carries 2 KiB per request, the others take 32 KiB chunks;
// IDE disks take no download.
constexpr Expected kRows[] = {
    {"UNKNOWN", ADAPTER_CLASS_UNKNOWN, nullptr, 0, true, false, false, 32768},
    {"AMI", ADAPTER_CLASS_AMI, "mraidnt", 3, false, true, false, 32768},
    {"MYLEX", ADAPTER_CLASS_MYLEX, "dac960nt", 1, false, true, false, 2048},
    {"FIBER", ADAPTER_CLASS_FIBER, "lumora7", 3, false, true, false, 32768},
    {"SCSI", ADAPTER_CLASS_SCSI, "aic78xx", 8, true, false, false, 32768},
    {"IDE", ADAPTER_CLASS_IDE, "atapi", 3, true, false, true, 0},
    {"IDAC", ADAPTER_CLASS_IDAC, "zqn", 2, false, true, false, 32768},
};

TEST(Families, EachRowSaysWhatDiffersByFamily)
{
    constexpr uint32_t kImage = 65536;
    constexpr uint32_t kChunkedFlags = CAP_FW_DOWNLOAD | CAP_WB_OFFSET | CAP_WB_MODE7;
    for (const Expected& expected : kRows) {
        SCOPED_TRACE(expected.name);
        for (const uint32_t classValue : {expected.adapterClass, expected.adapterClass | 0x10000000u}) {
            const Family& row = FamilyOf(classValue);
            EXPECT_EQ(row.adapterClass, expected.adapterClass);
            EXPECT_NE(row.makeAdapter, nullptr);
            EXPECT_NE(row.makeConfig, nullptr);
            EXPECT_EQ(row.numberedAmongAll, expected.numberedAmongAll);
            EXPECT_EQ(row.hasLogicalDrives, expected.hasLogicalDrives);
            EXPECT_EQ(row.ideDisks, expected.ideDisks);
            EXPECT_EQ(row.downloadChunk, expected.chunk);
            ASSERT_EQ(row.drivers.size(), expected.drivers);
            if (expected.firstDriver) {
                EXPECT_STREQ(row.drivers[0].name, expected.firstDriver);
            }

            DownloadPlan plan;
            const Status planned = PlanDownload(classValue, kChunkedFlags, kImage, kImage, &plan);
            if (expected.chunk == 0) {
                EXPECT_EQ(planned, status::kNoCapability);
                EXPECT_TRUE(plan.segments.empty());
                continue;
            }
            ASSERT_EQ(planned, status::kOk);
            EXPECT_EQ(plan.chunk, expected.chunk);
            ASSERT_EQ(plan.segments.size(), kImage / expected.chunk);
            // WRITE BUFFER mode 7 of the second chunk: its offset and length.
            const DownloadSegment& second = plan.segments[1];
            EXPECT_EQ(second.bufferOffset, expected.chunk);
            EXPECT_EQ(second.command.bytes[0], 0x3B);
            EXPECT_EQ(second.command.bytes[1], 0x07);
            EXPECT_EQ(uint32_t{second.command.bytes[6]} << 16 | uint32_t{second.command.bytes[7]} << 8 |
                          second.command.bytes[8],
                      expected.chunk);
        }
    }
}

// The port table's driver table is the rows' drivers in the order of the
// rows, AMI first and IDAC last, each classified as its family, then the end
// row; every listed name finds its own row.
TEST(Families, KnownDriversAreTheRowsDriversInRowOrder)
{
    const DriverTable table = KnownDrivers();
    uint32_t at = 0;
    for (const Expected& expected : kRows) {
        SCOPED_TRACE(expected.name);
        for (const DriverName& driver : FamilyOf(expected.adapterClass).drivers) {
            ASSERT_LT(at + 1, table.size());
            EXPECT_STREQ(table[at].name, driver.name);
            EXPECT_EQ(table[at].adapterClass, expected.adapterClass);
            bool matched = false;
            EXPECT_EQ(LookupDriver(table, driver.name, &matched), at) << driver.name;
            EXPECT_TRUE(matched);
            ++at;
        }
    }
    ASSERT_EQ(table.size(), at + 1);
    EXPECT_EQ(table[at].name, nullptr);
    EXPECT_EQ(table[at].adapterClass, static_cast<uint32_t>(ADAPTER_CLASS_SCSI)) << "an unlisted driver counts as SCSI";
}

TEST(Families, AnUnlistedClassGetsTheGenericRow)
{
    const Family& row = FamilyOf(0x7F);
    EXPECT_EQ(row.adapterClass, 0u);
    EXPECT_FALSE(row.numberedAmongAll);
    EXPECT_TRUE(row.hasLogicalDrives);
    EXPECT_FALSE(row.ideDisks);
    EXPECT_EQ(row.downloadChunk, 32768u);
    EXPECT_TRUE(row.drivers.empty());
}

} // namespace
} // namespace veldrane
