// Bad input: each a message that says what is wrong and its exit status,
// never a crash, and nothing sent to a disk. A command line that is wrong is
// refused before the library looks at the machine.
#include "CliRun.h"
#include "cli/Arguments.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace veldrane::cli::test {
namespace {

using ombrelix::test::WorkingDirectory;

TEST(BadInput, AddressesAreThreeNumbersFrom0To255)
{
    // Too large and not a number are told apart: 300 is read and then refused for its range, while
    // 99999999999 and -1 are not accepted as numbers at all.
    const struct {
        const char* text;
        bool valid;
        const char* error;
    } rows[] = {
        {"0:1:2", true, ""},
        {"255:255:255", true, ""},
        {"1:2", false, "address '1:2' is not A:C:T"},
        {"1:2:3:4", false, "address '1:2:3:4' is not A:C:T"},
        {"a:b:c", false, "adapter 'a' is not a number from 0 to 255"},
        {"0:0:300", false, "target 300 is out of range: at most 255"},
        {"0::1", false, "channel '' is not a number"},
        {"-1:0:0", false, "adapter '-1' is not a number"},
        {"0:0:99999999999", false, "target '99999999999' is not a number"},
        {"", false, "is not A:C:T"},
    };
    for (const auto& row : rows) {
        // New for each row, so a message left by an earlier row cannot satisfy the check.
        MemberAddress address{};
        std::string error;
        EXPECT_EQ(ParseAddress(row.text, address, &error), row.valid) << row.text;
        // The expected text needs to be just a part of the message, so wording around it may
        // change.
        EXPECT_NE(error.find(row.error), std::string::npos) << row.text << ": " << error;
    }
    MemberAddress address{};
    std::string error;
    // Three different numbers, so that two swapped fields would show.
    ASSERT_TRUE(ParseAddress("3:1:2", address, &error));
    EXPECT_EQ(address.adapter, 3);
    EXPECT_EQ(address.channel, 1);
    EXPECT_EQ(address.target, 2);
}

TEST(BadInput, CommandLineErrorsAreUsageErrors)
{
    // The rows name x.bin, which none of them creates, and still expect a usage error. The
    // complete command line must therefore be checked before a file is opened; a missing image in
    // an otherwise correct command ends with 7, as the next test shows.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } rows[] = {
        {{}, "no command given"},
        {{"format", "0:0:2"}, "unknown command 'format'"},
        {{"list", "--image", "x"}, "list has no option --image"},
        {{"list", "0:0:2"}, "list takes no argument '0:0:2'"},
        {{"update", "1:2", "--image", "x.bin"}, "address '1:2' is not A:C:T"},
        {{"update", "0:0:300", "--image", "x.bin"}, "target 300 is out of range"},
        {{"update", "0:0:2"}, "update needs --image FILE"},
        {{"update", "0:0:2", "--image"}, "--image needs a value"},
        {{"update", "0:0:2", "--image", "x.bin", "--revision", "B0002"},
         "revision 'B0002' is longer than 4 characters"},
        {{"update", "0:0:2", "--image", "x.bin", "--revision", "B002", "--catalog", "C"}, "not both"},
        {{"smart"}, "smart needs the disk's address A:C:T"},
        {{"selftest", "0:0:0", "--dry-run"}, "selftest has no option --dry-run"},
    };
    for (const auto& row : rows) {
        WorkingDirectory directory;
        const ProgramRun run = RunCli(row.arguments, kLab);
        EXPECT_EQ(run.exitCode, 2) << row.message;
        // Finding the prefix at position 0 means that the message starts with the program's name.
        EXPECT_EQ(run.errors.rfind("veldrane: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(row.message), std::string::npos) << run.errors;
        EXPECT_TRUE(run.requests.empty()) << row.message; // the library never looked at the machine
    }
}

TEST(BadInput, FilesThatCannotBeUsed)
{
    // One directory serves all rows here; it must outlive the loop, because the commands name
    // their files relative to it.
    WorkingDirectory directory;
    directory.Write("empty.bin", "");
    directory.Write("NORECORD.DAT", "# a catalog without a record line\nDISK,SEAGATE,ST318404\n");
    // A usable image, so that the row with NORECORD.DAT can fail on the catalog alone.
    directory.Write("ST318404-B002.bin", ExampleFirmware("ST318404-B002.bin"));
    // One byte more than a download at running offsets carries; sparse.
    directory.Write("large.bin", "");
    // The size is 16777216 + 1 bytes. resize_file fails on a missing file, so the empty one has to
    // be written first.
    std::filesystem::resize_file("large.bin", (16u << 20) + 1);
    // A directory cannot be opened for writing as a file, which makes it a trace path that fails.
    std::filesystem::create_directory("folder");
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* reason;
        const char* message;
    } rows[] = {
        {{"update", "0:0:2", "--image", "missing.bin", "--yes"},
         7,
         "image_unreadable",
         "cannot read image 'missing.bin'"},
        {{"update", "0:0:2", "--image", "empty.bin", "--yes"}, 7, "image_empty", "image 'empty.bin' is empty"},
        {{"update", "0:0:2", "--image", "large.bin", "--yes"},
         3,
         "image_too_large",
         "image 'large.bin' is larger than a download carries"},
        {{"update", "0:0:2", "--image", "ST318404-B002.bin", "--catalog", "NORECORD.DAT", "--yes"},
         7,
         "catalog_malformed",
         "catalog 'NORECORD.DAT' holds no record"},
        {{"list", "--catalog", "MISSING.DAT"}, 7, "catalog_unreadable", "cannot read catalog 'MISSING.DAT'"},
        {{"smart", "0:0:2", "--trace", "folder"}, 7, "trace_unwritable", "folder: the trace cannot be written"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> arguments = row.arguments;
        // With --json the reason is read from the document, while the readable message is still
        // expected among the errors.
        arguments.push_back("--json");
        const ProgramRun run = RunCli(arguments, kLab);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.message << run.errors;
        EXPECT_EQ(DocumentOf(run)["error"]["reason"], row.reason);
        EXPECT_NE(run.errors.find(row.message), std::string::npos) << run.errors;
        // Unlike the usage errors above, these runs may send requests to the machine; what must
        // not happen is a download to a disk.
        EXPECT_EQ(WriteBuffers(run).size(), 0u) << row.message;
    }
}

TEST(BadInput, HelpListsCommandsAndExitStatuses)
{
    WorkingDirectory directory;
    const ProgramRun help = RunCli({"--help"}, kLab);
    EXPECT_EQ(help.exitCode, 0);
    // Samples of the general help: each command, the heading of the exit statuses, one status line
    // and the reference to the JSON description. A new command has to be added here and in the
    // loop below.
    for (const char* part : {"list", "update", "selftest", "smart", "readiness",
                             "Exit status:", "5  downloaded, not yet active", "docs/cli-json.md"}) {
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    }
    // Asking for help comes before the check for missing arguments: "smart" alone is a usage error
    // with status 2, "smart --help" succeeds.
    for (const char* command : {"list", "update", "selftest", "smart", "readiness"}) {
        const ProgramRun run = RunCli({command, "--help"}, kLab);
        EXPECT_EQ(run.exitCode, 0) << command;
        // The command's own help has to begin with its usage, not with the general text.
        EXPECT_EQ(run.output.rfind(std::string("veldrane ") + command, 0), 0u) << run.output;
    }
}

} // namespace
} // namespace veldrane::cli::test
