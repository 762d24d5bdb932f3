// The download plan: which WRITE BUFFER commands carry an image, by the drive's
// capability flags and the adapter. Command blocks as SPC lays WRITE BUFFER
// out: 3Bh, mode, buffer id, 3-byte buffer offset, 3-byte parameter list
// length, control.
#include "commands/DownloadPlan.h"
#include "capability/CapabilityRecord.h"
#include "common/Status.h"
#include "veldrane.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldrane {
namespace {

// Only the first length bytes belong to the command; the rest of the storage is left out of the
// comparison.
std::vector<uint8_t> Bytes(const Cdb& cdb)
{
    return std::vector<uint8_t>(cdb.bytes.begin(), cdb.bytes.begin() + cdb.length);
}

// What a planned segment should look like. imageOffset is the position in the image even where the
// command names a buffer id and its own offset field stays 0.
struct Segment {
    uint32_t imageOffset;
    uint32_t length;
    std::vector<uint8_t> cdb;
};

TEST(DownloadPlan, SegmentsAndTheirWriteBufferCommands)
{
    struct Row {
        const char* what;
        uint32_t adapterClass;
        uint32_t flags;
        uint32_t length;
        uint32_t chunk;
        std::vector<Segment> segments;
    };
    // These flags lead to mode 7 with a growing offset, those of kIds to mode 5 with a growing
    // buffer id, and the download flag alone to a single mode 5 command.
    const uint32_t kOffsets = CAP_FW_DOWNLOAD | CAP_WB_OFFSET | CAP_WB_MODE7;
    const uint32_t kIds = CAP_FW_DOWNLOAD | CAP_WB_BUFFER_ID;
    // In the buffer id row, 70000 bytes make two chunks of 32768 and a rest of 4464 (1170h), under
    // ids 0, 1 and 2. The Mylex row gets 2048-byte chunks although the data area passed in is
    // 32768. In the single transfer the chunk is the image length itself, 5000 (1388h). An empty
    // image is no error: the plan is kOk, has no segments and still tells the chunk size.
    const Row rows[] = {
        {"mode 7 at running offsets, 40 KiB",
         ADAPTER_CLASS_SCSI,
         kOffsets,
         40960,
         32768,
         {{0, 32768, {0x3B, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}},
          {32768, 8192, {0x3B, 0x07, 0x00, 0x00, 0x80, 0x00, 0x00, 0x20, 0x00, 0x00}}}},
        {"mode 5 by buffer id",
         ADAPTER_CLASS_FIBER,
         kIds,
         70000,
         32768,
         {{0, 32768, {0x3B, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}},
          {32768, 32768, {0x3B, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}},
          {65536, 4464, {0x3B, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x11, 0x70, 0x00}}}},
        {"a Mylex controller's 2 KiB chunks",
         ADAPTER_CLASS_MYLEX,
         kOffsets,
         4096,
         2048,
         {{0, 2048, {0x3B, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00}},
          {2048, 2048, {0x3B, 0x07, 0x00, 0x00, 0x08, 0x00, 0x00, 0x08, 0x00, 0x00}}}},
        {"the whole image in one",
         ADAPTER_CLASS_AMI,
         CAP_FW_DOWNLOAD,
         5000,
         5000,
         {{0, 5000, {0x3B, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x88, 0x00}}}},
        {"an empty image", ADAPTER_CLASS_SCSI, kOffsets, 0, 32768, {}},
    };
    for (const Row& row : rows) {
        DownloadPlan plan;
        ASSERT_EQ(PlanDownload(row.adapterClass, row.flags, 32768, row.length, &plan), status::kOk) << row.what;
        EXPECT_EQ(plan.chunk, row.chunk) << row.what;
        // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(plan.segments.size(), row.segments.size()) << row.what;
        for (std::size_t i = 0; i < row.segments.size(); ++i) {
            EXPECT_EQ(plan.segments[i].imageOffset, row.segments[i].imageOffset) << row.what << " " << i;
            EXPECT_EQ(plan.segments[i].length, row.segments[i].length) << row.what << " " << i;
            EXPECT_EQ(Bytes(plan.segments[i].command), row.segments[i].cdb) << row.what << " " << i;
        }
    }
}

TEST(DownloadPlan, RefusedWhereTheFieldsOrTheAdapterCannotCarryIt)
{
    const uint32_t kOffsets = CAP_FW_DOWNLOAD | CAP_WB_OFFSET | CAP_WB_MODE7;
    const uint32_t kIds = CAP_FW_DOWNLOAD | CAP_WB_BUFFER_ID;
    struct Row {
        const char* what;
        uint32_t adapterClass;
        uint32_t flags;
        uint32_t capacity;
        uint32_t length;
        Status expected;
    };
    // The limits come in pairs, the last length that fits and one byte more. A buffer id is one
    // byte, so ids 0 to 255 carry 256 chunks. Offsets have 24 bits: 16 MiB ends with a chunk at
    // FF8000h, while one more byte would need a segment at 1000000h. With a data area of 4096,
    // even a 1024-byte image is refused, because the 32768-byte chunk is what has to fit.
    const Row rows[] = {
        {"an IDE adapter", ADAPTER_CLASS_IDE, kOffsets, 32768, 1024, status::kNoCapability},
        {"no download flag", ADAPTER_CLASS_SCSI, CAP_WB_OFFSET, 32768, 1024, status::kNoCapability},
        {"a chunk beyond the data area", ADAPTER_CLASS_SCSI, kOffsets, 4096, 1024, status::kNoCapability},
        {"a whole image beyond the data area", ADAPTER_CLASS_SCSI, CAP_FW_DOWNLOAD, 32768, 32769,
         status::kNoCapability},
        {"256 chunks by buffer id", ADAPTER_CLASS_SCSI, kIds, 32768, 256 * 32768, status::kOk},
        {"257 chunks by buffer id", ADAPTER_CLASS_SCSI, kIds, 32768, 256 * 32768 + 1, status::kNoCapability},
        {"16 MiB at running offsets", ADAPTER_CLASS_SCSI, kOffsets, 32768, 16 * 1024 * 1024, status::kOk},
        {"an offset beyond 24 bits", ADAPTER_CLASS_SCSI, kOffsets, 32768, 16 * 1024 * 1024 + 1, status::kNoCapability},
    };
    for (const Row& row : rows) {
        DownloadPlan plan;
        EXPECT_EQ(PlanDownload(row.adapterClass, row.flags, row.capacity, row.length, &plan), row.expected) << row.what;
        if (!row.expected.Ok()) {
            // A refused plan holds no segments, so a caller cannot be left with part of a download
            // to send.
            EXPECT_TRUE(plan.segments.empty()) << row.what;
        }
    }
}

} // namespace
} // namespace veldrane
