#include "scsi/CommandBlocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldrane {
namespace {

struct LengthCase {
    const char* what;
    std::vector<uint8_t> cdb;
    uint32_t expected;
};

class DataPhaseLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DataPhaseLengthTest, ByOperationCode)
{
    const LengthCase& c = GetParam();
    EXPECT_EQ(DataPhaseLength(c.cdb.data(), static_cast<uint32_t>(c.cdb.size())), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataPhaseLengthTest,
    ::testing::Values(
        LengthCase{"READ(6) 3 blocks", {0x08, 0, 0, 0, 3, 0}, 1536},
        LengthCase{"WRITE(6) byte 4 zero moves nothing", {0x0A, 0, 0, 0, 0, 0}, 0},
        LengthCase{"18h 24-bit length in bytes 2-4", {0x18, 0, 0x01, 0x02, 0x03, 0}, 0x010203},
        LengthCase{"RECEIVE DIAGNOSTIC RESULTS", {0x1C, 1, 0, 0x01, 0x00, 0}, 256},
        LengthCase{"SEND DIAGNOSTIC", {0x1D, 0, 0, 0x00, 0x10, 0}, 16},
        LengthCase{"LOG SELECT", {0x4C, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0}, 512},
        LengthCase{"LOG SENSE page 32h", {0x4D, 0, 0x72, 0, 0, 0, 0, 0x00, 0xFC, 0}, 252},
        LengthCase{"MODE SENSE(10)", {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x10, 0x00, 0}, 4096},
        LengthCase{"array vendor command, little-endian bytes 12-15",
                   {0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x01, 0x00}, 0x00010200},
        LengthCase{"READ CAPACITY(10)", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8},
        LengthCase{"WRITE(10) 16 blocks", {0x2A, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0}, 8192},
        LengthCase{"READ(10) 1 block", {0x28, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0}, 512},
        LengthCase{"39h bytes 3-5", {0x39, 0, 0, 0x00, 0x01, 0x00}, 256},
        LengthCase{"WRITE BUFFER 64 KiB", {0x3B, 0x05, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0}, 65536},
        LengthCase{"READ BUFFER", {0x3C, 0x02, 0, 0, 0, 0, 0x00, 0x00, 0x04, 0}, 4},
        LengthCase{"A0h 32-bit bytes 6-9", {0xA0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x00, 0, 0}, 256},
        LengthCase{"INQUIRY 36 by the 6-byte rule", {0x12, 0, 0, 0, 0x24, 0}, 36},
        LengthCase{"TEST UNIT READY", {0x00, 0, 0, 0, 0, 0}, 0},
        LengthCase{"unlisted 10-byte command: bytes 7-8", {0xE0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0}, 0x0102},
        LengthCase{"unlisted 12-byte command (A8h)", {0xA8, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}, 0},
        LengthCase{"short block reads no byte beyond its length", {0x3B, 0x05, 0, 0, 0, 0}, 0},
        LengthCase{"empty block", {}, 0}));

} // namespace
} // namespace veldrane
