// veldrane update: a disk of a plain adapter and one of a RAID controller that
// no logical drive lists are updated and checked; each refusal reaches no disk;
// each outcome of the check afterwards has its own exit status.
#include "CliRun.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

namespace veldrane::cli::test {
namespace {

using ombrelix::test::WorkingDirectory;

// LayOutFirmware spells this name out again when it writes the file, and the transcript test
// spells it out in its expected output, so all three must change together.
const std::string kImage = "ST318404-B002.bin";

// The demo's catalog and image, and a catalog whose image carries B001.
void LayOutFirmware(const WorkingDirectory& directory)
{
    // A test lays the files out before it calls RunCli, whose arguments name them without a
    // directory.
    for (const std::string name : {"CATALOG.DAT", "ST318404-B002.bin"}) directory.Write(name, ExampleFirmware(name));
    // The image this row names is not written. The one test that uses the catalog expects a
    // refusal, because disk 0:0:0 of kDisks already runs B001.
    directory.Write("B001.DAT", "1,DISK,SEAGATE,ST318404,,B000,B001,,,,ST318404-B001.bin,\n");
}

TEST(Update, PlainAdapterDiskFromTheCatalogIsActivated)
{
    WorkingDirectory directory;
    LayOutFirmware(directory);
    // No --revision is given, so the B002 expected as new_revision has to come from the catalog.
    const ProgramRun run =
        RunCli({"update", "0:0:2", "--image", kImage, "--catalog", "CATALOG.DAT", "--yes", "--json"}, kLab);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Json document = DocumentOf(run);
    EXPECT_EQ(document["command"], "update");
    EXPECT_EQ(document["address"], Address(0, 0, 2));
    EXPECT_EQ(document["image"], (Json{{"path", kImage}, {"bytes", 40960}}));
    EXPECT_EQ(document["running_revision"], "B001");
    EXPECT_EQ(document["new_revision"], "B002");
    // Status 0 goes with a null name, whereas the failed segment in the last test has both a code
    // and a name.
    EXPECT_EQ(document["download_status"], (Json{{"code", 0}, {"name", nullptr}}));
    EXPECT_EQ(document["reported_revision"], "B002");
    EXPECT_EQ(document["outcome"], "activated");
    EXPECT_EQ(document["exit_status"], 0);
    EXPECT_FALSE(document.contains("error"));
    // The drive takes mode 7 with offsets in 32 KiB segments (WRITE BUFFER:
    // mode, buffer id, 3-byte offset, 3-byte length).
    const std::vector<std::string> writes = WriteBuffers(run);
    // The count must hold before the two entries are indexed. 40960 bytes split into 32768 (length
    // 00 80 00) at offset 0 and the remaining 8192 (length 00 20 00) at offset 00 80 00, where the
    // first segment ended.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NE(writes[0].find("cdb=[3B 07 00 00 00 00 00 80 00 00] direction=out transfer=32768"), std::string::npos);
    EXPECT_NE(writes[1].find("cdb=[3B 07 00 00 80 00 00 20 00 00] direction=out transfer=8192"), std::string::npos);
}

TEST(Update, TranscriptWithRevisionAndYes)
{
    WorkingDirectory directory;
    LayOutFirmware(directory);
    // The one successful run here without --json. The whole output is compared, so a change in
    // wording, spacing or order of the lines shows up in this test.
    const ProgramRun run = RunCli({"update", "0:0:2", "--image", kImage, "--revision", "B002", "--yes"}, kLab);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "Disk 0:0:2: SEAGATE ST318404LW, serial 3FC0A456\n"
                          "  running revision: B001\n"
                          "  new revision:     B002\n"
                          "  image:            ST318404-B002.bin (40960 bytes)\n"
                          "Downloading the image to 0:0:2 ...\n"
                          "activated: 0:0:2 runs revision B002\n");
    EXPECT_EQ(run.errors, "");
}

TEST(Update, RaidControllerDiskNoLogicalDriveListsIsUpdated)
{
    // The Mylex controller reports every disk online, but its one logical
    // drive lists only 0:0; the disk on channel 1 takes the image in 2 KiB
    // segments.
    WorkingDirectory directory;
    LayOutFirmware(directory);
    const ProgramRun run =
        RunCli({"update", "4:1:2", "--image", kImage, "--revision", "B002", "--yes", "--json"}, kLab);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(DocumentOf(run)["outcome"], "activated");
    // 20 writes, where the plain adapter above needs only two for the same 40960 bytes.
    EXPECT_EQ(WriteBuffers(run).size(), 40960u / 2048u);
}

TEST(Update, RefusalsReachNoDisk)
{
    // The first argument is the disk's address and the others are options added for that row. Each
    // part of message is looked up separately in the error output, so the text between the parts
    // is free to change. The row asking for "b001" is refused as already running B001, which fixes
    // that the comparison ignores case.
    const struct {
        std::vector<std::string> arguments;
        std::string host;
        std::string reason;
        std::vector<std::string> message;
    } rows[] = {
        {{"2:1:0", "--revision", "B002"},
         kLab,
         "logical_drive_member",
         {"member of logical drive 2:0:1 (RAID 01, Online)", "Brantix Assistant"}},
        {{"3:1:3", "--revision", "B002"},
         kLab,
         "logical_drive_member",
         {"member of logical drive 3:0:1 (RAID 01, Degraded)", "Quorvel Assistant"}},
        {{"0:0:2", "--revision", "b001"}, kLab, "no_update", {"already runs revision B001", "--force"}},
        {{"0:0:0", "--catalog", "B001.DAT"}, kDisks, "no_update", {"up to date at revision B001", "--force"}},
        {{"0:0:0", "--catalog", "CATALOG.DAT"}, kLab, "no_update", {"no update for 0:0:0 (SEAGATE ST39102LW"}},
        {{"0:0:4"}, kLab, "not_a_disk", {"CD-ROM"}},
        {{"1:0:0", "--revision", "18.3"}, kLab, "no_download", {"1:0:0 takes no firmware download here", "IDE"}},
        {{"0:9:9"}, kLab, "no_device", {"no device at 0:9:9", "veldrane list"}},
    };
    for (const auto& row : rows) {
        WorkingDirectory directory;
        LayOutFirmware(directory);
        // Each row passes --yes and an image that exists, so neither a missing confirmation nor a
        // missing file can be what causes the refusal.
        std::vector<std::string> arguments = {"update", row.arguments[0], "--image", kImage, "--yes", "--json"};
        // Starts at begin() + 1 because the address is already in place. For the CD-ROM row, which
        // has only an address, the range is empty and nothing is added.
        arguments.insert(arguments.end(), row.arguments.begin() + 1, row.arguments.end());
        const ProgramRun run = RunCli(arguments, row.host);
        EXPECT_EQ(run.exitCode, 3) << row.arguments[0] << run.errors;
        const Json document = DocumentOf(run);
        EXPECT_EQ(document["error"]["kind"], "refused");
        EXPECT_EQ(document["error"]["reason"], row.reason) << row.arguments[0];
        for (const std::string& part : row.message) {
            EXPECT_NE(run.errors.find(part), std::string::npos) << part << " in " << run.errors;
        }
        // The exit status alone would not show that the refusal came early enough: no WRITE BUFFER
        // may have gone out before it.
        EXPECT_EQ(WriteBuffers(run).size(), 0u) << row.arguments[0];
    }
}

TEST(Update, WithoutTerminalOrYesNothingIsSent)
{
    WorkingDirectory directory;
    LayOutFirmware(directory);
    // The "y" on the input does not count as consent when there is no terminal: the run still ends
    // with status 3 and asks for --yes.
    const ProgramRun run = RunCli({"update", "0:0:2", "--image", kImage, "--revision", "B002"}, kLab, "y\n");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.errors.find("add --yes"), std::string::npos) << run.errors;
    EXPECT_EQ(WriteBuffers(run).size(), 0u);
}

// The four rows send the same image with the same options, so the difference in outcome and exit
// status comes from the disk alone. Statuses 4, 5 and 6 are told apart from the 3 of a refusal
// because here the download was at least begun.
TEST(Update, OutcomesOfTheRevisionCheck)
{
    // Each disk of the small machine applies a whole image its own way
    // (tests/data/cli/disks.json).
    const struct {
        const char* disk;
        int exitCode;
        const char* outcome;
        // Null stands for a disk whose revision is not reported, as after a failed download.
        Json reported;
        const char* message;
    } rows[] = {
        {"0:0:0", 0, "activated", "B002", ""},
        {"0:0:1", 5, "not_active", "B001",
         "downloaded, not yet active: needs a reset or power cycle (0:0:1 still runs revision B001)"},
        {"0:0:2", 6, "unexpected_revision", "B003",
         "unexpected revision: 0:0:2 reports revision B003, neither the old B001 nor the expected B002"},
        {"0:0:3", 4, "download_failed", nullptr,
         "failed at segment 2 of 2: CHECK CONDITION, sense key 4h HARDWARE ERROR, ASC/ASCQ 44h/00h INTERNAL TARGET "
         "FAILURE; the disk did not receive the whole image and the old firmware stays"},
    };
    for (const auto& row : rows) {
        WorkingDirectory directory;
        LayOutFirmware(directory);
        const ProgramRun run =
            RunCli({"update", row.disk, "--image", kImage, "--revision", "B002", "--yes", "--json"}, kDisks);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.disk << run.errors;
        const Json document = DocumentOf(run);
        EXPECT_EQ(document["outcome"], row.outcome) << row.disk;
        // The default makes a missing reported_revision compare like a null one, so the failed
        // download passes whether the field is left out or written as null.
        EXPECT_EQ(document.value("reported_revision", Json(nullptr)), row.reported) << row.disk;
        EXPECT_NE(run.errors.find(row.message), std::string::npos) << row.message << " in " << run.errors;
    }
    // The failing segment, as the drive answered it.
    WorkingDirectory directory;
    LayOutFirmware(directory);
    const Json failed =
        DocumentOf(RunCli({"update", "0:0:3", "--image", kImage, "--revision", "B002", "--yes", "--json"}, kDisks));
    // The index counts from 0, so index 1 of 2 is the "segment 2 of 2" of the message above. Code
    // 2 is also the SCSI status byte of CHECK CONDITION, and the name beside it is the Windows
    // error with that number.
    EXPECT_EQ(failed["failed_segment"],
              (Json{{"index", 1},
                    {"count", 2},
                    {"status", {{"code", 2}, {"name", "ERROR_FILE_NOT_FOUND"}}},
                    {"scsi_status", "CHECK CONDITION"},
                    {"sense", {{"key", 4}, {"key_name", "HARDWARE ERROR"}, {"asc", 0x44}, {"ascq", 0}}}}));
    // Only the first segment counts as sent; the one the drive rejected does not.
    EXPECT_EQ(failed["segments_sent"], 1);
}

} // namespace
} // namespace veldrane::cli::test
