/*
 * Checks how the library finds the file of a port's driver and reads a version text from it.
 * Description builds a simulated machine with one port, whose service entry and files each test
 * supplies, and LibraryOver puts the library on top. The path tests stop at the file's location;
 * the version tests go on to the text in the caller's buffer and the status returned. Some also
 * ask the machine afterwards whether keys or handles were left open.
 */
#include "ports/DriverVersion.h"

#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace veldrane {
namespace {

using testing::ExpectRequestsOf;
using testing::LibraryOver;
using testing::MachineFor;

// One port with driver "foo"; the service entry and files vary per case.
std::string Description(const std::string& services, const std::string& files)
{
    // Both arguments are pasted in as they are, so each must be complete JSON: an object for the
    // services, an array for the files.
    return R"({"windowsDirectory": "C:\\WINNT", "environment": {"SystemRoot": "C:\\WINNT"},
               "ports": [{"driver": "foo"}], "services": )" +
           services + R"(, "files": )" + files + "}";
}

// services is the JSON object given to Description; what labels the case in failures.
struct PathCase {
    const char* what;
    const char* services;
    const char* expected; // null: not found
};

class DriverFilePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DriverFilePathTest, FromTheServiceRegistration)
{
    auto machine = MachineFor(Description(GetParam().services, "[]"));
    auto library = LibraryOver(machine);
    auto path = library->DriverVersions().DriverFilePath(0);
    if (GetParam().expected == nullptr) {
        EXPECT_FALSE(path) << GetParam().what << ": " << path.value_or("");
    } else {
        // Fatal, because the next line reads the value.
        ASSERT_TRUE(path) << GetParam().what;
        EXPECT_EQ(*path, GetParam().expected) << GetParam().what;
    }
    // Checked for found and unfound paths alike, so an early return that keeps a registry key open
    // shows up.
    EXPECT_EQ(machine->OpenKeyCount(), 0u) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverFilePathTest,
    ::testing::Values(
        PathCase{"relative", R"({"foo": {"imagePath": "System32\\DRIVERS\\foo.sys"}})",
                 "C:\\WINNT\\System32\\DRIVERS\\foo.sys"},
        PathCase{"below SystemRoot", R"({"foo": {"imagePath": "\\SystemRoot\\System32\\drivers\\foo.sys"}})",
                 "C:\\WINNT\\System32\\drivers\\foo.sys"},
        PathCase{"SystemRoot in other case", R"({"foo": {"imagePath": "\\systemroot\\x.sys"}})", "C:\\WINNT\\x.sys"},
        PathCase{"absolute with drive", R"({"foo": {"imagePath": "C:\\drivers\\x.sys"}})", "C:\\drivers\\x.sys"},
        PathCase{"absolute network path", R"({"foo": {"imagePath": "\\\\server\\x.sys"}})", "\\\\server\\x.sys"},
        PathCase{"object manager prefix is not absolute", R"({"foo": {"imagePath": "\\??\\C:\\x.sys"}})",
                 "C:\\WINNT\\??\\C:\\x.sys"},
        PathCase{"environment reference", R"({"foo": {"imagePath": "%SystemRoot%\\System32\\foo.sys"}})",
                 "C:\\WINNT\\System32\\foo.sys"},
        PathCase{"no image path: the default", R"({"foo": {}})", "C:\\WINNT\\System32\\drivers\\foo.sys"},
        PathCase{"no service key", R"({})", nullptr},
        PathCase{"path of two characters", R"({"foo": {"imagePath": "ab"}})", nullptr},
        PathCase{
            "longer than 127 characters after the prefix",
            R"({"foo": {"imagePath": "System32\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.sys"}})",
            nullptr}));

TEST(DriverVersion, ReadsTheWideFileVersionOfTheDriverFile)
{
    auto machine = MachineFor(Description(R"({"foo": {"imagePath": "\\SystemRoot\\System32\\drivers\\foo.sys"}})",
                                          R"([{"path": "C:\\WINNT\\System32\\drivers\\foo.sys",
                                               "fileVersion": "5.00.2195.1"}])"));
    auto library = LibraryOver(machine);
    char text[30];
    // Filled with a non-null byte, so a text written without its terminator would not compare
    // equal.
    std::memset(text, 'z', sizeof text);
    ASSERT_EQ(library->DriverVersions().DriverVersion(0, text, sizeof text), status::kOk);
    EXPECT_STREQ(text, "5.00.2195.1");
    EXPECT_EQ(machine->OpenHandleCount(), 0u);

    // The file is opened once, under the path worked out from the service entry.
    ExpectRequestsOf(*machine, {sim::Operation::Open},
                     {{.operation = sim::Operation::Open, .path = "C:\\WINNT\\System32\\drivers\\foo.sys"}});
}

TEST(DriverVersion, TextCutToTheDestination)
{
    auto machine = MachineFor(Description(R"({"foo": {}})", R"([{"path": "C:\\WINNT\\System32\\drivers\\foo.sys",
                                               "fileVersion": "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15"}])"));
    auto library = LibraryOver(machine);
    char text[30];
    ASSERT_EQ(library->DriverVersions().DriverVersion(0, text, sizeof text), status::kOk);
    // The full text has 35 characters. The buffer of 30 holds 29 and the null, so the result ends
    // with "12.13".
    EXPECT_EQ(std::string(text), std::string("1.2.3.4.5.6.7.8.9.10.11.12.13.14.15").substr(0, 29));
}

// Three failures with two outcomes. If the path is known but the file is absent, or holds the
// version only as narrow text, the call succeeds with an empty text. If no path can be worked out,
// it returns kBadDevice and leaves the buffer alone.
TEST(DriverVersion, MissingFileOrKeyGivesEmptyTextUnlocatedFileGives1200)
{
    auto missing = MachineFor(Description(R"({"foo": {}})", "[]"));
    auto library = LibraryOver(missing);
    // Filled beforehand, to tell a buffer set to empty from one that was not touched. The later
    // cases fill it again for the same reason.
    char text[30] = "unchanged";
    EXPECT_EQ(library->DriverVersions().DriverVersion(0, text, sizeof text), status::kOk);
    EXPECT_STREQ(text, "");

    auto narrow = MachineFor(Description(R"({"foo": {}})", R"([{"path": "C:\\WINNT\\System32\\drivers\\foo.sys",
                                               "text": "FileVersion\u0000\u0000\u00005.0"}])"));
    auto other = LibraryOver(narrow);
    std::strcpy(text, "unchanged");
    EXPECT_EQ(other->DriverVersions().DriverVersion(0, text, sizeof text), status::kOk);
    EXPECT_STREQ(text, "");

    auto noService = MachineFor(Description(R"({})", "[]"));
    auto third = LibraryOver(noService);
    std::strcpy(text, "unchanged");
    EXPECT_EQ(third->DriverVersions().DriverVersion(0, text, sizeof text), status::kBadDevice);
    EXPECT_STREQ(text, "unchanged");
}

TEST(DriverVersion, FindVersionTextReportsTheOpenError)
{
    auto machine = MachineFor(Description(R"({})", "[]"));
    auto library = LibraryOver(machine);
    // Not empty at the start, so the check below proves that a failed open clears it.
    std::string text = "x";
    EXPECT_EQ(library->DriverVersions().FindVersionText("C:\\WINNT\\nothere.sys", "FileVersion", &text),
              status::kFileNotFound);
    EXPECT_EQ(text, "");
    // A missing folder is reported differently from a missing file in the Windows directory, so
    // the open error reaches the caller unchanged.
    EXPECT_EQ(library->DriverVersions().FindVersionText("C:\\nofolder\\x.sys", "FileVersion", &text),
              status::kPathNotFound);
}

} // namespace
} // namespace veldrane
