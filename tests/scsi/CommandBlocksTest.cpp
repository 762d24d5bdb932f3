/*
 * Checks the SCSI command blocks from both sides: how many data bytes a block asks for, and how
 * the builders lay blocks out. DataPhaseLength is first tested on hand-written bytes, chosen by
 * operation code. The builder test then compares each block byte by byte and runs it through
 * DataPhaseLength again, so builder and length rule must agree on where the length field sits.
 */
#include "scsi/CommandBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace veldrane {
namespace {

struct LengthCase {
    const char* what;
    // The vector's size is passed on as the block length, so a block may be shorter than its
    // operation code calls for.
    std::vector<uint8_t> cdb;
    uint32_t expected;
};

class DataPhaseLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DataPhaseLengthTest, ByOperationCode)
{
    const LengthCase& c = GetParam();
    // For the empty block data() may be null, so the length has to be tested before the operation
    // code is read.
    EXPECT_EQ(DataPhaseLength(c.cdb.data(), static_cast<uint32_t>(c.cdb.size())), c.expected) << c.what;
}

// Reads and writes count blocks of 512 bytes: 3 blocks are 1536 and 10h blocks are 8192. Most
// other rows take a byte count straight from the block, high byte first, except the 21h command,
// where 00 02 01 00 is read low byte first as 10200h. READ CAPACITY(10) has no length field and is
// fixed at 8. In the short WRITE BUFFER the length bytes 6 to 8 lie outside the block, so the
// answer is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, DataPhaseLengthTest,
    ::testing::Values(LengthCase{"READ(6) 3 blocks", {0x08, 0, 0, 0, 3, 0}, 1536},
                      LengthCase{"WRITE(6) byte 4 zero moves nothing", {0x0A, 0, 0, 0, 0, 0}, 0},
                      LengthCase{"18h 24-bit length in bytes 2-4", {0x18, 0, 0x01, 0x02, 0x03, 0}, 0x010203},
                      LengthCase{"RECEIVE DIAGNOSTIC RESULTS", {0x1C, 1, 0, 0x01, 0x00, 0}, 256},
                      LengthCase{"SEND DIAGNOSTIC", {0x1D, 0, 0, 0x00, 0x10, 0}, 16},
                      LengthCase{"LOG SELECT", {0x4C, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0}, 512},
                      LengthCase{"LOG SENSE page 32h", {0x4D, 0, 0x72, 0, 0, 0, 0, 0x00, 0xFC, 0}, 252},
                      LengthCase{"MODE SENSE(10)", {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x10, 0x00, 0}, 4096},
                      LengthCase{"array vendor command, little-endian bytes 12-15",
                                 {0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x01, 0x00},
                                 0x00010200},
                      LengthCase{"READ CAPACITY(10)", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8},
                      LengthCase{"WRITE(10) 16 blocks", {0x2A, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0}, 8192},
                      LengthCase{"READ(10) 1 block", {0x28, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0}, 512},
                      LengthCase{"39h bytes 3-5", {0x39, 0, 0, 0x00, 0x01, 0x00}, 256},
                      LengthCase{"WRITE BUFFER 64 KiB", {0x3B, 0x05, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0}, 65536},
                      LengthCase{"READ BUFFER", {0x3C, 0x02, 0, 0, 0, 0, 0x00, 0x00, 0x04, 0}, 4},
                      LengthCase{"A0h 32-bit bytes 6-9", {0xA0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x00, 0, 0}, 256},
                      LengthCase{"INQUIRY 36 by the 6-byte rule", {0x12, 0, 0, 0, 0x24, 0}, 36},
                      LengthCase{"TEST UNIT READY", {0x00, 0, 0, 0, 0, 0}, 0},
                      LengthCase{
                          "unlisted 10-byte command: bytes 7-8", {0xE0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0}, 0x0102},
                      LengthCase{"unlisted 12-byte command (A8h)", {0xA8, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}, 0},
                      LengthCase{"short block reads no byte beyond its length", {0x3B, 0x05, 0, 0, 0, 0}, 0},
                      LengthCase{"empty block", {}, 0}));

// Each builder against the block as the command sets lay it out, and the data
// phase the transport computes for it.
TEST(CommandBuilders, LayOutTheBlocksOfTheStandards)
{
    using MPC = ModePageControl;
    using LPC = LogPageControl;
    using WBM = WriteBufferMode;
    // The expected bytes show how the builders pack their arguments. The page control fills the
    // top two bits of byte 2 above the page code: default is 80h, so page 0Ah gives 8Ah, and
    // changeable is 40h, so page 3Fh gives 7Fh. READ(6) keeps 21 address bits, five of them in
    // byte 1: 1F0304h becomes 1F 03 04, while E00001h loses its top three bits and becomes 00 00
    // 01.
    struct Row {
        const char* what;
        Cdb cdb;
        // The significant bytes only. A self-test code sits in the top three bits of byte 1, so 6
        // gives C0h, and 9 is cut to 1 and gives 20h. The log commands put a 16-bit length in
        // bytes 7 and 8: 511 is 01 FF. WRITE BUFFER has two 24-bit fields, the offset in bytes 3
        // to 5 and the length in bytes 6 to 8: offset 98304 is 01 80 00 and length 1696 is 00 06
        // A0.
        std::vector<uint8_t> bytes;
        // What DataPhaseLength must find in the finished block. For READ(6) this is the block
        // count times 512, so four blocks are 2048; a command without a data phase gives 0.
        uint32_t dataLength;
    } rows[] = {
        {"TEST UNIT READY", TestUnitReadyCdb(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0},
        {"REQUEST SENSE 255", RequestSenseCdb(255), {0x03, 0x00, 0x00, 0x00, 0xFF, 0x00}, 255},
        {"FORMAT UNIT", FormatUnitCdb(), {0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, 0},
        {"READ(6) one block at 772", Read6Cdb(772, 1), {0x08, 0x00, 0x03, 0x04, 0x01, 0x00}, 512},
        {"READ(6) four blocks at 204h", Read6Cdb(0x204, 4), {0x08, 0x00, 0x02, 0x04, 0x04, 0x00}, 2048},
        {"READ(6) 21-bit address", Read6Cdb(0x1F0304, 2), {0x08, 0x1F, 0x03, 0x04, 0x02, 0x00}, 1024},
        {"READ(6) address bits above 21 dropped", Read6Cdb(0xE00001, 1), {0x08, 0x00, 0x00, 0x01, 0x01, 0x00}, 512},
        {"INQUIRY 240", InquiryCdb(240), {0x12, 0x00, 0x00, 0x00, 0xF0, 0x00}, 240},
        {"INQUIRY serial number page", InquiryVpdCdb(0x80, 255), {0x12, 0x01, 0x80, 0x00, 0xFF, 0x00}, 255},
        {"INQUIRY supported pages", InquiryVpdCdb(0x00, 36), {0x12, 0x01, 0x00, 0x00, 0x24, 0x00}, 36},
        {"MODE SENSE(6) page 00h current",
         ModeSense6Cdb(true, MPC::Current, 0x00, 255),
         {0x1A, 0x08, 0x00, 0x00, 0xFF, 0x00},
         255},
        {"MODE SENSE(6) control page defaults",
         ModeSense6Cdb(true, MPC::Default, 0x0A, 255),
         {0x1A, 0x08, 0x8A, 0x00, 0xFF, 0x00},
         255},
        {"MODE SENSE(6) all pages changeable",
         ModeSense6Cdb(false, MPC::Changeable, 0x3F, 192),
         {0x1A, 0x00, 0x7F, 0x00, 0xC0, 0x00},
         192},
        {"MODE SENSE(6) caching page saved",
         ModeSense6Cdb(false, MPC::Saved, 0x08, 36),
         {0x1A, 0x00, 0xC8, 0x00, 0x24, 0x00},
         36},
        {"MODE SELECT(6) plain", ModeSelect6Cdb(false, false, 24), {0x15, 0x00, 0x00, 0x00, 0x18, 0x00}, 24},
        {"MODE SELECT(6) page format and save",
         ModeSelect6Cdb(true, true, 12),
         {0x15, 0x11, 0x00, 0x00, 0x0C, 0x00},
         12},
        {"SEND DIAGNOSTIC background short self-test",
         SendDiagnosticCdb(1, false),
         {0x1D, 0x20, 0x00, 0x00, 0x00, 0x00},
         0},
        {"SEND DIAGNOSTIC foreground extended self-test",
         SendDiagnosticCdb(6, false),
         {0x1D, 0xC0, 0x00, 0x00, 0x00, 0x00},
         0},
        {"SEND DIAGNOSTIC code 9 keeps its low three bits",
         SendDiagnosticCdb(9, false),
         {0x1D, 0x20, 0x00, 0x00, 0x00, 0x00},
         0},
        {"SEND DIAGNOSTIC default self-test", SendDiagnosticCdb(0, true), {0x1D, 0x04, 0x00, 0x00, 0x00, 0x00}, 0},
        {"READ CAPACITY(10)", ReadCapacity10Cdb(), {0x25, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 8},
        {"LOG SENSE supported pages",
         LogSenseCdb(LPC::CurrentCumulative, 0x00, 0, 511),
         {0x4D, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x00},
         511},
        {"LOG SENSE informational exceptions",
         LogSenseCdb(LPC::CurrentCumulative, 0x2F, 0, 511),
         {0x4D, 0x00, 0x6F, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x00},
         511},
        {"LOG SENSE self-test results",
         LogSenseCdb(LPC::CurrentCumulative, 0x10, 0, 404),
         {0x4D, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x01, 0x94, 0x00},
         404},
        {"LOG SENSE page 32h from parameter 2",
         LogSenseCdb(LPC::CurrentCumulative, 0x32, 2, 208),
         {0x4D, 0x00, 0x72, 0x00, 0x00, 0x00, 0x02, 0x00, 0xD0, 0x00},
         208},
        {"LOG SENSE thresholds from parameter 0102h",
         LogSenseCdb(LPC::CurrentThreshold, 0x0D, 0x0102, 64),
         {0x4D, 0x00, 0x0D, 0x00, 0x00, 0x01, 0x02, 0x00, 0x40, 0x00},
         64},
        {"LOG SENSE default cumulative, all pages",
         LogSenseCdb(LPC::DefaultCumulative, 0x3F, 0, 16),
         {0x4D, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00},
         16},
        {"LOG SELECT save, cumulative, 208",
         LogSelectCdb(false, true, LPC::CurrentCumulative, 208),
         {0x4C, 0x01, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x00},
         208},
        {"LOG SELECT parameter code reset",
         LogSelectCdb(true, false, LPC::CurrentCumulative, 0),
         {0x4C, 0x02, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         0},
        {"LOG SELECT thresholds, 291 bytes",
         LogSelectCdb(false, false, LPC::CurrentThreshold, 0x0123),
         {0x4C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x23, 0x00},
         291},
        {"WRITE BUFFER mode 5, whole 32 KiB",
         WriteBufferCdb(WBM::DownloadSave, 0, 0, 32768),
         {0x3B, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00},
         32768},
        {"WRITE BUFFER mode 5 at offset 98304",
         WriteBufferCdb(WBM::DownloadSave, 0, 98304, 1696),
         {0x3B, 0x05, 0x00, 0x01, 0x80, 0x00, 0x00, 0x06, 0xA0, 0x00},
         1696},
        {"WRITE BUFFER mode 7, buffer id 3",
         WriteBufferCdb(WBM::DownloadOffsetsSave, 3, 0, 1696),
         {0x3B, 0x07, 0x03, 0x00, 0x00, 0x00, 0x00, 0x06, 0xA0, 0x00},
         1696},
        {"WRITE BUFFER 24-bit fields",
         WriteBufferCdb(WBM::DownloadOffsetsSave, 0xFF, 0xFEDCBA, 0x123456),
         {0x3B, 0x07, 0xFF, 0xFE, 0xDC, 0xBA, 0x12, 0x34, 0x56, 0x00},
         0x123456},
    };
    for (const Row& row : rows) {
        // Starts as zeros over the full size of a block. Comparing whole arrays therefore also
        // demands that a builder leaves the bytes behind a 6- or 10-byte command at zero.
        std::array<uint8_t, kMaxCdbLength> expected{};
        std::copy(row.bytes.begin(), row.bytes.end(), expected.begin());
        // The array has a fixed size, so the length is kept apart and has to be checked on its
        // own; a wrong one would not show in the byte comparison.
        EXPECT_EQ(row.cdb.length, row.bytes.size()) << row.what;
        EXPECT_EQ(row.cdb.bytes, expected) << row.what;
        // Uses the builder's own length, not the array size, because the length rule depends on
        // how long the block is.
        EXPECT_EQ(DataPhaseLength(row.cdb.bytes.data(), row.cdb.length), row.dataLength) << row.what;
    }
}

} // namespace
} // namespace veldrane
