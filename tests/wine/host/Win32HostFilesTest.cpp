// Files and device paths through the Windows host over the real API: the host's
// own error numbers reach the caller, reads stay within the bytes returned.
#include "TempFolder.h"
#include "api/PublicNumber.h"
#include "host/Win32Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace veldrane {
namespace {

// Drives Win32Host's file and device calls against the real system and checks the status, the
// output arguments and the bytes around each buffer. Every test gets a fresh host and its own
// TempFolder, and SetUp stops the test if that folder could not be made. Output variables are
// preset to the opposite of the expected answer, or buffers to a filler byte, so a call that wrote
// nothing or too much shows up. Handles that were opened are closed before the folder is cleaned.
constexpr uint32_t kReadWrite = kGenericRead | kGenericWrite;
constexpr uint32_t kShareBoth = kShareRead | kShareWrite;

class Win32HostFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }

    Win32Host host_;
    wine_test::TempFolder folder_;
};

TEST_F(Win32HostFiles, OpeningWhatIsNotThereGivesTheHostsError)
{
    struct Case {
        std::string path;
        uint32_t error;
    };
    const Case cases[] = {
        {folder_.File("missing.sys"), 2},            // file not found
        {folder_.File("no-folder\\missing.sys"), 3}, // path not found
        {"\\\\.\\SCSI0:", 2},                        // Wine has no SCSI port devices
        {"\\\\.\\ZQN0", 2},
        {"C:\\windows\\??\\C:\\x.sys", 123}, // invalid name
    };
    // The handle is reset for each case, and the second check requires that a failed open leaves
    // it 0. PublicNumber turns the returned status into the plain number listed in the table.
    for (const Case& c : cases) {
        HostHandle handle = 0;
        EXPECT_EQ(
            PublicNumber(host_.OpenPath(c.path.c_str(), kGenericRead, kShareRead, kOpenExisting, &handle, nullptr)),
            c.error)
            << c.path;
        EXPECT_EQ(handle, 0u) << c.path;
    }
    EXPECT_EQ(host_.FindFile(folder_.File("missing.sys").c_str()), status::kFileNotFound);
    EXPECT_EQ(host_.FindFile(folder_.File("no-folder\\missing.sys").c_str()), status::kPathNotFound);
    EXPECT_EQ(host_.RemoveFile(folder_.File("missing.sys").c_str()), status::kFileNotFound);
}

TEST_F(Win32HostFiles, OpenAlwaysTellsWhetherTheFileWasThere)
{
    const std::string path = folder_.File("ready.tst");
    HostHandle handle = 0;
    // Starts as true so that the false expected for a new file must come from OpenPath; the second
    // open then has to turn it back to true.
    bool existed = true;
    ASSERT_EQ(host_.OpenPath(path.c_str(), kReadWrite, 0, kOpenAlways, &handle, &existed), status::kOk);
    EXPECT_FALSE(existed);
    uint32_t done = 0;
    ASSERT_EQ(host_.Write(handle, "abcde", 5, &done), status::kOk);
    EXPECT_EQ(done, 5u);
    // Opened without sharing: a second open is refused with a sharing violation.
    HostHandle second = 0;
    EXPECT_EQ(host_.OpenPath(path.c_str(), kGenericRead, kShareBoth, kOpenExisting, &second, nullptr),
              status::kSharingViolation);
    EXPECT_EQ(host_.ClosePath(handle), status::kOk);

    ASSERT_EQ(host_.OpenPath(path.c_str(), kReadWrite, 0, kOpenAlways, &handle, &existed), status::kOk);
    EXPECT_TRUE(existed);
    uint64_t size = 0;
    EXPECT_EQ(host_.FileSize(handle, &size), status::kOk);
    EXPECT_EQ(size, 5u);
    char data[16];
    // The file holds 5 bytes and the room is 16. Comparing 6 characters with "abcdeE" shows both
    // that the text arrived and that the byte after it was left alone.
    std::memset(data, 'E', sizeof data);
    ASSERT_EQ(host_.Read(handle, data, sizeof data, &done), status::kOk);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::string(data, 6), "abcdeE");
    EXPECT_EQ(host_.ClosePath(handle), status::kOk);

    EXPECT_EQ(host_.FindFile(path.c_str()), status::kOk);
    EXPECT_EQ(host_.RemoveFile(path.c_str()), status::kOk);
    EXPECT_EQ(host_.FindFile(path.c_str()), status::kFileNotFound);
}

TEST_F(Win32HostFiles, WinesVolumesReportNoDiskAndItsDisksNoScsiAddress)
{
    constexpr uint32_t kGetAddress = 0x41018;
    constexpr uint32_t kDiskExtents = 0x560000;
    // Only 392 bytes are offered to the call; the 8 behind them keep the 0xEE filler, and out[392]
    // is checked for an overrun.
    uint8_t out[392 + 8];

    HostHandle volume = 0;
    // Access 0 asks for neither reading nor writing, which is enough for control queries that only
    // ask about the device.
    ASSERT_EQ(host_.OpenPath("\\\\.\\C:", 0, kShareBoth, kOpenExisting, &volume, nullptr), status::kOk);
    std::memset(out, 0xEE, sizeof out);
    uint32_t returned = 0;
    EXPECT_EQ(host_.Control(volume, kDiskExtents, nullptr, 0, out, 392, &returned), status::kOk);
    ASSERT_GE(returned, 4u);
    EXPECT_LE(returned, 392u);
    // Assembles the first four bytes as a little-endian number. The check that at least 4 bytes
    // were returned must come first, or this could read filler.
    EXPECT_EQ(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24, 0); // no extent
    EXPECT_EQ(out[392], 0xEE);
    EXPECT_EQ(host_.Control(volume, kGetAddress, nullptr, 0, out, 8, &returned),
              status::kNotSupported); // not supported
    EXPECT_EQ(host_.ClosePath(volume), status::kOk);

    HostHandle disk = 0;
    ASSERT_EQ(host_.OpenPath("\\\\.\\PhysicalDrive0", 0, kShareBoth, kOpenExisting, &disk, nullptr), status::kOk);
    EXPECT_EQ(host_.Control(disk, kGetAddress, nullptr, 0, out, 8, &returned), status::kNotSupported);
    EXPECT_EQ(host_.ClosePath(disk), status::kOk);

    // Z: (the Unix root) cannot be opened as a volume.
    EXPECT_EQ(host_.OpenPath("\\\\.\\Z:", 0, kShareBoth, kOpenExisting, &volume, nullptr), status::kAccessDenied);
}

} // namespace
} // namespace veldrane
