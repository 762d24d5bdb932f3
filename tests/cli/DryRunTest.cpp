// The dry run prints the plan of the library's own planning function and sends
// nothing: its WRITE BUFFERs are those the real download sends, in the same
// order. The plan also bounds the image a disk takes.
#include "CliRun.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace veldrane::cli::test {
namespace {

using ombrelix::test::WorkingDirectory;

const std::string kLimits = std::string(VELDRANE_TEST_DATA_DIR) + "/cli/limits.json";

std::vector<std::string> LoggedBlocks(const ProgramRun& run)
{
    std::vector<std::string> blocks;
    for (const std::string& line : WriteBuffers(run)) {
        const std::size_t at = line.find("cdb=[") + 5;
        blocks.push_back(line.substr(at, line.find(']', at) - at));
    }
    return blocks;
}

TEST(DryRun, PlanIsWhatTheDownloadSends)
{
    // A plain SCSI adapter's disk in 32 KiB segments at running offsets, mode
    // 7; a Mylex controller's disk in 2 KiB segments.
    const struct {
        const char* disk;
        std::size_t segments;
        int mode;
        int chunk;
    } rows[] = {{"0:0:2", 2, 7, 32768}, {"4:1:2", 20, 7, 2048}};
    for (const auto& row : rows) {
        WorkingDirectory directory;
        directory.Write("image.bin", ExampleFirmware("ST318404-B002.bin"));
        const std::vector<std::string> update = {"update",     row.disk, "--image", "image.bin",
                                                 "--revision", "B002",   "--yes",   "--json"};
        std::vector<std::string> dry = update;
        dry.push_back("--dry-run");
        const ProgramRun planned = RunCli(dry, kLab);
        ASSERT_EQ(planned.exitCode, 0) << planned.errors;
        EXPECT_TRUE(WriteBuffers(planned).empty());
        const Json document = DocumentOf(planned);
        EXPECT_EQ(document["outcome"], "planned");
        EXPECT_EQ(document["dry_run"], true);
        const Json& plan = document["plan"];
        EXPECT_EQ(plan["mode"], row.mode);
        EXPECT_EQ(plan["chunk_bytes"], row.chunk);
        ASSERT_EQ(plan["segments"].size(), row.segments);

        const ProgramRun sent = RunCli(update, kLab);
        ASSERT_EQ(sent.exitCode, 0) << sent.errors;
        const std::vector<std::string> logged = LoggedBlocks(sent);
        ASSERT_EQ(logged.size(), row.segments);
        for (std::size_t i = 0; i < row.segments; ++i) {
            const Json& segment = plan["segments"][i];
            EXPECT_EQ(segment["cdb"], logged[i]) << row.disk << " " << i;
            EXPECT_EQ(segment["index"], i);
            EXPECT_EQ(segment["image_offset"], i * row.chunk);
            EXPECT_EQ(segment["buffer_offset"], i * row.chunk); // running offsets
            EXPECT_EQ(segment["buffer_id"], 0);
        }
        EXPECT_EQ(DocumentOf(sent)["segments_sent"], row.segments);
    }
}

TEST(DryRun, Transcript)
{
    WorkingDirectory directory;
    directory.Write("image.bin", ExampleFirmware("ST318404-B002.bin"));
    const ProgramRun run =
        RunCli({"update", "0:0:0", "--image", "image.bin", "--revision", "B002", "--dry-run"}, kDisks);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output,
              "Disk 0:0:0: SEAGATE ST318404LW, serial 3FC0D100\n"
              "  running revision: B001\n"
              "  new revision:     B002\n"
              "  image:            image.bin (40960 bytes)\n"
              "Dry run: nothing is sent to the disk.\n"
              "WRITE BUFFER mode 07h (download microcode with offsets and save), 2 segments of at most 32768 bytes:\n"
              "  SEGMENT  IMAGE OFFSET     BYTES  BUFFER ID  BUFFER OFFSET  COMMAND\n"
              "        1             0     32768          0              0  3B 07 00 00 00 00 00 80 00 00\n"
              "        2         32768      8192          0          32768  3B 07 00 00 80 00 00 20 00 00\n");
    EXPECT_TRUE(WriteBuffers(run).empty());
}

TEST(DryRun, DiskTakesAtMostWhatItsPlanCarries)
{
    // A drive that takes its image in one WRITE BUFFER: at most the adapter's
    // 32 KiB data area. One that numbers its segments in the buffer id: 256
    // segments of 32 KiB.
    const struct {
        const char* disk;
        uint32_t bytes;
        const char* message;
    } rows[] = {
        {"0:0:0", 32769, "holds 32769 bytes; 0:0:0 takes at most 32768 bytes in one download"},
        {"0:0:1", (8u << 20) + 1, "holds 8388609 bytes; 0:0:1 takes at most 8388608 bytes in one download"},
    };
    for (const auto& row : rows) {
        WorkingDirectory directory;
        directory.Write("image.bin", "");
        std::filesystem::resize_file("image.bin", row.bytes);
        const ProgramRun run = RunCli({"update", row.disk, "--image", "image.bin", "--dry-run", "--json"}, kLimits);
        EXPECT_EQ(run.exitCode, 3) << run.errors;
        EXPECT_EQ(DocumentOf(run)["error"]["reason"], "image_too_large");
        EXPECT_NE(run.errors.find(row.message), std::string::npos) << run.errors;
    }
}

} // namespace
} // namespace veldrane::cli::test
