// veldrane selftest, smart and readiness on a small machine whose disks answer
// each its own way (tests/data/cli/drives.json): the command blocks that reach
// the disk and the answers in words and as JSON.
#include "CliRun.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

namespace veldrane::cli::test {
namespace {

using ombrelix::test::WorkingDirectory;

std::vector<std::string> SendDiagnostics(const ProgramRun& run)
{
    std::vector<std::string> found;
    for (const std::string& line : run.requests) {
        const std::size_t at = line.find("cdb=[1D ");
        if (at != std::string::npos) found.push_back(line.substr(at, line.find(']', at) - at + 1));
    }
    return found;
}

TEST(DriveCommands, SelfTestStartsBySelfTestCode)
{
    // SEND DIAGNOSTIC carries the self-test code in bits 5-7 of byte 1:
    // background short 1, background extended 2, abort background 4.
    // An abort with no test running is refused with CHECK CONDITION, ILLEGAL
    // REQUEST (the drive's ASC 24h/00h).
    const struct {
        const char* option;
        const char* cdb;
        const char* action;
        int exitCode;
    } rows[] = {
        {"--short", "cdb=[1D 20 00 00 00 00]", "short", 0},
        {"--extended", "cdb=[1D 40 00 00 00 00]", "extended", 0},
        {"--abort", "cdb=[1D 80 00 00 00 00]", "abort", 1},
    };
    for (const auto& row : rows) {
        WorkingDirectory directory;
        const ProgramRun run = RunCli({"selftest", "0:0:0", row.option, "--json"}, kDrives);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.option << run.errors;
        EXPECT_EQ(SendDiagnostics(run), std::vector<std::string>{row.cdb});
        const Json document = DocumentOf(run);
        EXPECT_EQ(document["action"], row.action);
        EXPECT_EQ(document["address"], Address(0, 0, 0));
        if (row.exitCode != 0) {
            EXPECT_EQ(document.value("scsi_status", Json()), "CHECK CONDITION");
        }
    }
    WorkingDirectory directory;
    const ProgramRun extended = RunCli({"selftest", "0:0:0", "--extended"}, kDrives);
    EXPECT_EQ(extended.output, "0:0:0: extended self-test started in the background; the drive expects it to take "
                               "1800 seconds\n`veldrane selftest 0:0:0` shows its progress and result\n");
}

TEST(DriveCommands, SelfTestResultsLatestFirst)
{
    WorkingDirectory directory;
    const ProgramRun run = RunCli({"selftest", "0:0:0", "--json"}, kDrives);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(
        DocumentOf(run)["results"],
        (Json{
            {{"entry", 0}, {"result", "failed_segment"}, {"result_code", 7}, {"meaning", "failed in a later segment"}},
            {{"entry", 1}, {"result", "completed"}, {"result_code", 0}, {"meaning", "completed without error"}}}));
    const ProgramRun text = RunCli({"selftest", "0:0:0", "--results"}, kDrives);
    EXPECT_EQ(text.output, "Self-test results of 0:0:0, the latest first:\n"
                           "  0: failed in a later segment\n"
                           "  1: completed without error\n");
    // A drive without a self-test.
    const ProgramRun none = RunCli({"selftest", "0:0:1", "--json"}, kDrives);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(DocumentOf(none)["error"]["reason"], "not_supported");
    EXPECT_EQ(DocumentOf(none)["status"], (Json{{"code", 55555}, {"name", "SCSI_NOT_SUPPORTED"}}));
}

TEST(DriveCommands, SmartStateFromTheInformationalExceptionsPage)
{
    // ASC 5Dh in the informational exceptions log page: failure predicted.
    const struct {
        const char* disk;
        const char* state;
        int code;
        const char* text;
    } rows[] = {
        {"0:0:0", "failure_predicted", 2, "0:0:0: the drive PREDICTS ITS FAILURE: back up its data and replace it\n"},
        {"0:0:1", "no_failure_predicted", 1, "0:0:1: the drive predicts no failure\n"},
    };
    for (const auto& row : rows) {
        WorkingDirectory directory;
        const ProgramRun run = RunCli({"smart", row.disk, "--json"}, kDrives);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        const Json document = DocumentOf(run);
        EXPECT_EQ(document["state"], row.state);
        EXPECT_EQ(document["state_code"], row.code);
        EXPECT_EQ(RunCli({"smart", row.disk}, kDrives).output, row.text);
    }
}

TEST(DriveCommands, ReadinessLevels)
{
    WorkingDirectory directory;
    // A disk that is ready and reads, on a machine without volumes: level 3.
    const ProgramRun ready = RunCli({"readiness", "0:0:1", "--json"}, kDrives);
    EXPECT_EQ(ready.exitCode, 0) << ready.errors;
    EXPECT_EQ(DocumentOf(ready)["level"], 3);
    EXPECT_EQ(DocumentOf(ready)["level_name"], "reads");
    // A disk that answers TEST UNIT READY with NOT READY, 04h/03h (manual
    // intervention required): level 1, the sense in the status.
    const ProgramRun never = RunCli({"readiness", "0:0:2", "--json"}, kDrives);
    EXPECT_EQ(never.exitCode, 1);
    const Json document = DocumentOf(never);
    EXPECT_EQ(document["level"], 1);
    EXPECT_EQ(document["status"]["code"], 0x04030002u);
    EXPECT_EQ(document.value("sense", Json()), (Json{{"asc", 4}, {"ascq", 3}}));
    EXPECT_EQ(RunCli({"readiness", "0:0:1"}, kDrives).output,
              "0:0:1: readiness 3, the device is ready and passes a read exercise\n");
}

} // namespace
} // namespace veldrane::cli::test
