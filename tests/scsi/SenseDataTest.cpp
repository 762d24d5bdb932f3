/*
 * Checks ReadSenseData over fixed and descriptor format sense data cut at various lengths. One
 * table drives it: the returned bytes of a row are copied to a buffer of that size, parsed, and
 * compared field by field with the SenseData expected. A field whose bytes did not all arrive, or
 * which the sense data does not mark as valid, is expected to be empty rather than zero. A last
 * call passes a null pointer.
 */
#include "scsi/SenseData.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veldrane {
namespace {

// NOT READY, 04h/09h (self-test in progress), SKSV set, progress 8000h.
const std::vector<uint8_t> kSelfTestRunning = {0x70, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00,
                                               0x00, 0x00, 0x00, 0x04, 0x09, 0x00, 0x80, 0x80, 0x00};
// UNIT ATTENTION, 29h/00h (power on or reset) in descriptor format.
const std::vector<uint8_t> kResetDescriptor = {0x72, 0x06, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00};

// Fields of several bytes need all of them: progress is bytes 16-17, so 17 bytes returned leave it
// empty, and information is bytes 3-6, so 6 bytes do the same even with VALID set. In F1h the top
// bit is VALID and the remaining 71h means deferred fixed format. The sense key is the low four
// bits of byte 2, so E5h gives 5.
TEST(SenseData, ReadsOnlyTheBytesReturned)
{
    using F = SenseFormat;
    constexpr std::nullopt_t no = std::nullopt;
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t returned;
        // The rows fill this by position, so they depend on the order of the members of SenseData.
        // An empty {} leaves the defaults, expected when nothing came or the response code is 7Fh.
        SenseData expected; // format, deferred, key, ASC, ASCQ, information, progress
    } rows[] = {
        {"nothing returned", kSelfTestRunning, 0, {}},
        {"self-test half done", kSelfTestRunning, 18, {F::Fixed, false, 0x02, 0x04, 0x09, no, 0x8000}},
        {"progress cut after byte 16", kSelfTestRunning, 17, {F::Fixed, false, 0x02, 0x04, 0x09, no, no}},
        {"cut after the ASC", kSelfTestRunning, 13, {F::Fixed, false, 0x02, 0x04, no, no, no}},
        {"cut after the sense key", kSelfTestRunning, 3, {F::Fixed, false, 0x02, no, no, no, no}},
        {"response code only", kSelfTestRunning, 2, {F::Fixed, false, no, no, no, no, no}},
        {"no sense, progress FFFFh",
         {0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF},
         18,
         {F::Fixed, false, 0x00, 0x00, 0x00, no, 0xFFFF}},
        {"not ready without SKSV has no progress",
         {0x70, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x00, 0x80, 0x00},
         18,
         {F::Fixed, false, 0x02, 0x04, 0x04, no, no}},
        {"illegal request: bytes 16-17 are a field pointer",
         {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0xC0, 0x00, 0x02},
         18,
         {F::Fixed, false, 0x05, 0x24, 0x00, no, no}},
        {"deferred medium error with information",
         {0xF1, 0x00, 0x03, 0x00, 0x12, 0x34, 0x56, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00},
         18,
         {F::Fixed, true, 0x03, 0x11, 0x00, 0x123456, no}},
        {"information bytes without VALID",
         {0x70, 0x00, 0x03, 0x00, 0x12, 0x34, 0x56, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00},
         18,
         {F::Fixed, false, 0x03, 0x11, 0x00, no, no}},
        {"information cut short",
         {0xF0, 0x00, 0x03, 0x00, 0x12, 0x34, 0x56, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00},
         6,
         {F::Fixed, false, 0x03, no, no, no, no}},
        {"filemark, EOM and ILI above the sense key",
         {0x70, 0x00, 0xE5, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00},
         18,
         {F::Fixed, false, 0x05, 0x24, 0x00, no, no}},
        {"descriptor format", kResetDescriptor, 8, {F::Descriptor, false, 0x06, 0x29, 0x00, no, no}},
        {"descriptor format cut after the ASC", kResetDescriptor, 3, {F::Descriptor, false, 0x06, 0x29, no, no, no}},
        {"deferred descriptor format",
         {0x73, 0x02, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00},
         8,
         {F::Descriptor, true, 0x02, 0x04, 0x01, no, no}},
        {"vendor-specific response code",
         {0x7F, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x00, 0x80, 0x80, 0x00},
         18,
         {}},
    };
    for (const Row& row : rows) {
        // Exactly the returned bytes on the heap, so a read past them is a fault of its own.
        const std::vector<uint8_t> returned(row.bytes.begin(), row.bytes.begin() + row.returned);
        // The limit is the count returned, not the additional length in byte 7, which still says
        // 0Ah in the fixed format replies that were cut behind it.
        const SenseData sense = ReadSenseData(returned.data(), row.returned);
        EXPECT_EQ(sense.format, row.expected.format) << row.what;
        EXPECT_EQ(sense.deferred, row.expected.deferred) << row.what;
        EXPECT_EQ(sense.key, row.expected.key) << row.what;
        EXPECT_EQ(sense.asc, row.expected.asc) << row.what;
        EXPECT_EQ(sense.ascq, row.expected.ascq) << row.what;
        EXPECT_EQ(sense.information, row.expected.information) << row.what;
        // Empty and zero are different results here, and FFFFh is a real progress value, not a
        // mark for none.
        EXPECT_EQ(sense.progress, row.expected.progress) << row.what;
    }
    // With a null pointer the length of 18 counts for nothing.
    EXPECT_EQ(ReadSenseData(nullptr, 18).format, SenseFormat::None);
}

} // namespace
} // namespace veldrane
