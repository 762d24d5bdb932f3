/*
 * Checks how a driver's service name is classified by the table of known drivers. Each case goes
 * through LookupDriver, and the row it returns is handed to DriverRowAt to reach the adapter
 * class. A name that fits no row still gets a usable row, the end row 20, which has no name and
 * counts as SCSI.
 */
#include "ports/DriverTable.h"

#include "registry/Families.h"

#include "veldrane.h"

#include <gtest/gtest.h>

#include <cstring>

namespace veldrane {
namespace {

struct LookupCase {
    const char* name;
    bool matched;
    uint32_t row;
    uint32_t adapterClass;
};

class LookupDriverTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupDriverTest, ClassifiesTheServiceName)
{
    const LookupCase& c = GetParam();
    // Starts as the opposite of the expected answer, so a lookup that never writes it fails.
    bool matched = !c.matched;
    uint32_t row = LookupDriver(KnownDrivers(), c.name, &matched);
    EXPECT_EQ(matched, c.matched) << c.name;
    EXPECT_EQ(row, c.row) << c.name;
    EXPECT_EQ(DriverRowAt(KnownDrivers(), row).adapterClass, c.adapterClass) << c.name;
}

// In the last case 13h and 15h differ from '3' (33h) and '5' (35h) in bit 5 alone, so the name
// reads as mraid35x. The same rule makes AIC78XX equal to its lower-case form.
INSTANTIATE_TEST_SUITE_P(
    Table, LookupDriverTest,
    ::testing::Values(
        LookupCase{"mraidnt", true, 0, ADAPTER_CLASS_AMI}, LookupCase{"mraid2k", true, 2, ADAPTER_CLASS_AMI},
        LookupCase{"dac960nt", true, 3, ADAPTER_CLASS_MYLEX}, LookupCase{"vestix", true, 6, ADAPTER_CLASS_FIBER},
        LookupCase{"AIC78XX", true, 7, ADAPTER_CLASS_SCSI}, LookupCase{"adpu160m", true, 8, ADAPTER_CLASS_SCSI},
        LookupCase{"symc810", true, 14, ADAPTER_CLASS_SCSI}, LookupCase{"ATAPI", true, 15, ADAPTER_CLASS_IDE},
        LookupCase{"PIIXIDE", true, 17, ADAPTER_CLASS_IDE}, LookupCase{"zqn", true, 18, ADAPTER_CLASS_IDAC},
        LookupCase{"ZqnScsi", true, 19, ADAPTER_CLASS_IDAC}, LookupCase{"atapi2", false, 20, ADAPTER_CLASS_SCSI},
        LookupCase{"atap", false, 20, ADAPTER_CLASS_SCSI}, LookupCase{"", false, 20, ADAPTER_CLASS_SCSI},
        // Compared on the first 16 characters; no row has 16.
        LookupCase{"aic78xxaic78xxaic78x", false, 20, ADAPTER_CLASS_SCSI},
        // Bit 5 is ignored for every character, not only letters:
        // '_' (5Fh) equals DEL (7Fh), '0' (30h) equals NUL-range 10h.
        LookupCase{"Sym\x7Fhi", true, 11, ADAPTER_CLASS_SCSI},
        LookupCase{"mraid\x13\x15x", true, 1, ADAPTER_CLASS_AMI}));

TEST(DriverTable, VendorsAndEndRow)
{
    EXPECT_STREQ(DriverRowAt(KnownDrivers(), 7).vendor, "Adaptec");
    EXPECT_STREQ(DriverRowAt(KnownDrivers(), 10).vendor, "LSI/Symbios");
    EXPECT_EQ(DriverRowAt(KnownDrivers(), 15).vendor, nullptr);
    EXPECT_EQ(DriverRowAt(KnownDrivers(), 20).name, nullptr);
    // Rows 0 to 19 are drivers and row 20 is the end row, so a new driver moves the end row and
    // the numbers in the cases above.
    EXPECT_EQ(KnownDrivers().size(), 21u);
    EXPECT_EQ(DriverRowAt(KnownDrivers(), 99).name, nullptr) << "beyond the table: the end row";
}

} // namespace
} // namespace veldrane
