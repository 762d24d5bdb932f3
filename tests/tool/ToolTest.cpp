// The tool from start to end: the switch, what is printed before the screens,
// the failures that end it with their status, and the switch and the catalog
// reaching the update loop.
#include "tool/Tool.h"
#include "ScriptedLibrary.h"
#include "ToolFixtures.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ombrelix {
namespace {

using namespace test;

// Fits the default disk of DeviceRecordAt: same vendor, same product and revision 0001. It offers
// that disk revision 0002 from FW0002.BIN.
const char* const kCatalogLine = "1,X,DISKCO,DK318404LC,Y,0001,0002,a,b,c,FW0002.BIN,end\n";

// The first two lines, for the working directory of the moment.
std::string Heading()
{
    // The path is looked up on each call, so a test has to call this while the directory the tool
    // ran in is still the current one.
    return "Running from '" + std::filesystem::current_path().string() + "'\nZQ Brantix FW Upgrade Tool Version: 1.0\n";
}

struct Ran {
    StatusCode status;
    std::string output;
    std::string unread; // input the tool left
};

// A command line as the entry point receives it: the program name first and
// a null pointer behind the last argument.
std::vector<const char*> CommandLine(const std::vector<const char*>& arguments)
{
    // The vector holds pointers and no copies of the text, so the argument strings must outlive
    // the run; the tests pass literals.
    std::vector<const char*> line{"ombrelix"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    line.push_back(nullptr);
    return line;
}

// Leaves out the closing null pointer: without arguments the vector holds the name and the null,
// size 2, which gives a count of 1.
int ArgumentCount(const std::vector<const char*>& line) { return static_cast<int>(line.size()) - 1; }

Ran RunWith(const ScriptedLibrary& library, const std::vector<const char*>& arguments, const std::string& answers)
{
    const std::vector<const char*> line = CommandLine(arguments);
    CapturedConsole console;
    TypedInput input(answers);
    const StatusCode status =
        RunTool(ArgumentCount(line), line.data(), library.Entries(), console.Writer(), input.Stream());
    // The streams are read after RunTool has returned, so unread holds exactly the answers that no
    // prompt consumed.
    return {status, console.Text(), input.Rest()};
}

TEST(FiberOnlyFor, OnlyAFirstArgumentStartingWithMinusA)
{
    const struct {
        std::vector<const char*> arguments;
        bool fiberOnly;
    } cases[] = {
        {{}, true},    {{"-a"}, false}, {{"-A"}, false}, {{"-Ax"}, false}, {{"-a", "x"}, false}, {{"/A"}, true},
        {{"A"}, true}, {{"-"}, true},   {{"-b"}, true},  {{"--A"}, true},  {{"x", "-A"}, true},  {{""}, true},
    };
    for (const auto& c : cases) {
        const std::vector<const char*> line = CommandLine(c.arguments);
        EXPECT_EQ(FiberOnlyFor(ArgumentCount(line), line.data()), c.fiberOnly)
            << (c.arguments.empty() ? "none" : c.arguments[0]);
    }
}

TEST(RunTool, QuietEndWithNothingReported)
{
    // From a directory whose path is longer than 127 characters; the catalog
    // is read from there.
    test::WorkingDirectory directory;
    const std::filesystem::path deep(std::string(140, 'd'));
    std::filesystem::create_directory(deep);
    std::filesystem::current_path(deep);
    // Makes sure the case really has the long path it is about, whatever directory the test
    // started from.
    ASSERT_GT(std::filesystem::current_path().string().size(), 127u);
    directory.Write((deep / "CATALOG.DAT").string(), "");
    ScriptedLibrary library;
    const Ran ran = RunWith(library, {}, "q\n");
    EXPECT_EQ(ran.status, 0u);
    // With nothing reported the three tables shrink to their headings, and the range reads 1-0
    // because its upper end is the device count. The output stops at the prompt, with no reminder,
    // since there are no logical drives.
    EXPECT_EQ(ran.output, Heading() + "\nThe following storage adapters were detected on this system:\n"
                                      "  PORT CLASS  ---NAME--- ---PRODUCT---\n"
                                      "\nThe following storage devices were detected on this system:\n"
                                      "#    A C ID -CLASS- MFG- ---PRODUCT ID--- -MB-- SERIAL NO--- F/W- UPGRADE INFO\n"
                                      "\nThe following logical drives were detected on this system:\n"
                                      "A C T  RAID INFO   -MB--   PHYSICAL DISKS\n"
                                      "\nType the number of disk drive (1-0) that should be updated.\n"
                                      "To exit, type 0 (zero), x, or q: ");
}

TEST(RunTool, FailingAdapterIsMarkedAndPassedBy)
{
    test::WorkingDirectory directory;
    directory.Write("CATALOG.DAT", "");
    ScriptedLibrary library;
    library.adapters = {AdapterRecord(0, ADAPTER_CLASS_FIBER, "zqfcarr", "Brantix", "Brantix FC Array"),
                        AdapterRecord(1, ADAPTER_CLASS_SCSI, "zqport", "ZQ", "ZQ Port"),
                        AdapterRecord(2, ADAPTER_CLASS_AMI, "zqraid", "Quorvel", "Quorvel 428")};
    // Pairs of adapter index and status: the first and the last adapter fail, the one between them
    // answers.
    library.adapterInfoFailures = {{0, ERROR_BAD_DEVICE}, {2, SCSI_ERR_HAZARD}};
    const Ran ran = RunWith(library, {}, "q\n");
    EXPECT_EQ(ran.status, 0u);
    // Each failing adapter leaves its status in decimal as a mark ahead of the screens, in the
    // order of the adapters.
    EXPECT_TRUE(ran.output.starts_with(Heading() + "(!1200) (!1050377) \nThe following storage adapters"))
        << ran.output;
    // The remaining adapter keeps its own number 1 and does not move up to 0.
    EXPECT_NE(ran.output.find("   1 -  SCSI  zqport     ZQ Port      \n"), std::string::npos) << ran.output;
    EXPECT_EQ(ran.output.find("termination status"), std::string::npos) << ran.output;
    // Without five entries the iterator range below would run past the end, so the test has to
    // stop here.
    ASSERT_GE(library.received.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(library.received.begin(), library.received.begin() + 5),
              (std::vector<std::string>{"countAllUnits()", "getAdapterInfo(0,2)", "getAdapterInfo(1,2)",
                                        "getAdapterInfo(2,2)", "getAllDrives(0)"}));
}

struct StartCase {
    const char* what;
    std::function<void(ScriptedLibrary&)> script;
    bool catalog;
    std::string ending; // what follows the two first lines
    StatusCode status;
    std::vector<std::string> calls;
};

TEST(RunTool, StartUpFailureEndsTheToolWithItsStatus)
{
    const auto twoAdaptersOneDisk = [](ScriptedLibrary& s) {
        s.adapters = {AdapterRecord(0, ADAPTER_CLASS_FIBER, "zqfcarr", "Brantix", ""),
                      AdapterRecord(1, ADAPTER_CLASS_SCSI, "zqport", "ZQ", "")};
        s.devices = {DeviceRecordAt(0, 0, 1)};
    };
    // The cases fail at successively later steps of the start: counting the units, listing the
    // devices, reading the catalog. The expected calls grow accordingly, and a failing step is the
    // last one taken.
    const StartCase cases[] = {
        {"the units cannot be counted",
         [](ScriptedLibrary& s) { s.countAllUnitsStatus = 2; },
         true,
         "termination status: 2\n",
         2,
         {"countAllUnits()"}},
        {"a status of the library's own",
         [](ScriptedLibrary& s) { s.countAllUnitsStatus = SCSI_ERR_HAZARD; },
         true,
         "termination status: 1050377\n",
         SCSI_ERR_HAZARD,
         {"countAllUnits()"}},
        {"the device list fails after every adapter answered",
         [&](ScriptedLibrary& s) {
             // The captured lambda is a local of the test and outlives the cases that refer to it.
             twoAdaptersOneDisk(s);
             s.allDrivesStatus = ERROR_DIRECT_ACCESS_HANDLE;
         },
         true,
         "termination status: 130\n",
         ERROR_DIRECT_ACCESS_HANDLE,
         {"countAllUnits()", "getAdapterInfo(0,2)", "getAdapterInfo(1,2)", "getAllDrives(1)"}},
        {"no catalog",
         twoAdaptersOneDisk,
         false,
         "error: 2  reading <CATALOG.DAT>\ntermination status: 2\n",
         2,
         {"countAllUnits()", "getAdapterInfo(0,2)", "getAdapterInfo(1,2)", "getAllDrives(1)"}},
    };
    for (const StartCase& c : cases) {
        // A new directory for each case, so that a catalog written for one case cannot satisfy the
        // case that expects none.
        test::WorkingDirectory directory;
        if (c.catalog) directory.Write("CATALOG.DAT", kCatalogLine);
        ScriptedLibrary library;
        c.script(library);
        const Ran ran = RunWith(library, {}, "q\n");
        EXPECT_EQ(ran.status, c.status) << c.what;
        EXPECT_EQ(ran.output, Heading() + c.ending) << c.what;
        EXPECT_EQ(library.received, c.calls) << c.what;
        // The answer is still there, which shows that the tool ended before it prompted for a
        // disk.
        EXPECT_EQ(ran.unread, "q\n") << c.what;
    }
}

TEST(RunTool, SwitchAndCatalogReachTheUpdateLoop)
{
    // One disk with an update behind a plain SCSI adapter; its download fails.
    const struct {
        std::vector<const char*> arguments;
        std::string answers;
        std::vector<std::string> shown;
    } cases[] = {
        {{}, "1\nq\n", {"0001 UPDATE AVAILABLE\n", "\nFirmware update on this adapter is not supported\n"}},
        {{"-a"},
         "1\ny\nq\n",
         {"0001 UPDATE AVAILABLE\n", "\nDrive state is OK for downloading firmware image\n",
          "  Proposed disk firmware version: [0002] \n",
          "Downloading image to device ... \nThe following storage adapters", "0001 UPDATED FAILED\n"}},
    };
    for (const auto& c : cases) {
        test::WorkingDirectory directory;
        directory.Write("CATALOG.DAT", kCatalogLine);
        directory.Write("FW0002.BIN", "img");
        ScriptedLibrary library;
        library.adapters = {AdapterRecord(0, ADAPTER_CLASS_SCSI, "zqport", "ZQ", "ZQ Port")};
        library.devices = {DeviceRecordAt(0, 0, 1)};
        library.downloadStatus = 2;
        const Ran ran = RunWith(library, c.arguments, c.answers);
        // A failed download is reported on the screens and does not become the status of the tool.
        EXPECT_EQ(ran.status, 0u);
        std::size_t at = 0;
        for (const std::string& text : c.shown) {
            // Each search begins where the last text was found, so the texts must appear in the
            // listed order. The failed download prints no "done.", which is why the next screens
            // follow its "... " directly.
            at = ran.output.find(text, at);
            ASSERT_NE(at, std::string::npos) << text << " in\n" << ran.output;
        }
        EXPECT_EQ(ran.output.find("termination status"), std::string::npos);
        EXPECT_EQ(ran.unread, "");
    }
}

} // namespace
} // namespace ombrelix
