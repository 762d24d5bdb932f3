// The exports as a program linked against the shared library calls them.
#include "veldrane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Ports: 0 AMI, 1 SCSI, 2 AMI (tests/data/exports/two-ports.json).
TEST(SimulatedHost, AdapterNumbering)
{
    // The last argument sets the direction. With 1, the second argument is a zero-based position
    // within the class: AMI position 1 is port 2. With 2, it is an adapter number and the answer
    // is its position: adapter 2 is AMI position 1.
    uint32_t out = 77;
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 1, &out, 1), 0u);
    EXPECT_EQ(out, 2u);
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 2, &out, 2), 0u);
    EXPECT_EQ(out, 1u);
    // Adapter 1 is a SCSI port, so it has no position among the AMI ones, and 3 is no known
    // direction. Both refusals must leave the output as it was, which the 77 shows.
    out = 77;
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 1, &out, 2), ERROR_BAD_DEVICE);
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 1, &out, 3), ERROR_BAD_DEVICE);
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_AMI, 1, nullptr, 1), 0u);
}

TEST(SimulatedHost, HazardCloseAndCommands)
{
    // 77 is neither of the expected values, so the 9 proves that the output is written even when
    // the adapter is refused.
    uint32_t hazard = 77;
    EXPECT_EQ(ScsiGetAdapterHazard(99, &hazard), ERROR_BAD_DEVICE);
    EXPECT_EQ(hazard, 9u);
    EXPECT_EQ(ScsiGetAdapterHazard(1, &hazard), 0u);
    EXPECT_EQ(hazard, 0u);

    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[255];
    // The fill pattern shows that a refused command leaves the start of the caller's buffer
    // untouched.
    std::memset(data, 0xEE, sizeof data);
    EXPECT_EQ(ScsiIssueDeviceCmd(7, 0, 0, inquiry, 6, data, sizeof data), ERROR_BAD_DEVICE);
    EXPECT_EQ(data[0], 0xEE);
    // Bytes 6 to 8 hold the length, 010000h = 65536, which matches the image. Adapter 1 exists, so
    // it is the length that gets refused.
    const uint8_t writeBuffer[10] = {0x3B, 0x05, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0};
    static uint8_t image[65536];
    EXPECT_EQ(ScsiSendDeviceData(1, 0, 0, writeBuffer, 10, image, sizeof image), SCSI_ERR_DATA_TOO_LONG);
    EXPECT_EQ(ScsiCloseAdapter(40), ERROR_BAD_DEVICE);
}

// Every drive command export answers for the adapter it was given: here
// one the machine does not have (7), or, on a host without SCSI ports, the
// registry's "not found" (2).
void ExpectDriveCommandsAnswer(uint32_t expected)
{
    SCOPED_TRACE(expected);
    uint8_t image[16] = {};
    uint8_t page[600] = {};
    uint32_t out = 0;
    EXPECT_EQ(ScsiFormatDrive(7, 0, 0), expected);
    EXPECT_EQ(ScsiFWDownload(7, 0, 0, image, sizeof image, 0), expected);
    // Unlike the other outputs here, the level is checked: it must be set to 0 although the call
    // fails.
    uint32_t level = 77;
    EXPECT_EQ(ScsiDriveReadiness(7, 0, 0, &level), expected);
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(ScsiExerciseTargets(7, 0, 255, 1), expected);
    EXPECT_EQ(ScsiExerciseTargets(7, 0, 255, 0), expected);
    EXPECT_EQ(ScsiGetSmartState(7, 0, 0, &out), expected);
    EXPECT_EQ(ScsiIsDstAvail(7, 0, 0), expected);
    EXPECT_EQ(ScsiStartDST(7, 0, 0, 1), expected);
    EXPECT_EQ(ScsiCheckDSTsense(7, 0, 0, &out), expected);
    EXPECT_EQ(ScsiGetDstResults(7, 0, 0, 0, &out), expected);
    EXPECT_EQ(ScsiGetCompletionTime(7, 0, 0, &out), expected);
    EXPECT_EQ(ScsiReadLogPage32h(7, 0, 0, page, sizeof page), expected);
    EXPECT_EQ(ScsiWriteLogPage32h(7, 0, 0, page, sizeof page), expected);
}

TEST(SimulatedHost, DriveCommandsRefuseAMissingAdapter) { ExpectDriveCommandsAnswer(ERROR_BAD_DEVICE); }

// Adapter 7 is missing here too, but the registry's failure is reported ahead of the adapter
// lookup, hence 2 and not ERROR_BAD_DEVICE.
TEST(PlatformHost, DriveCommandsReportNoPorts) { ExpectDriveCommandsAnswer(2); }

TEST(PlatformHost, EveryRegistryDependentExportReportsNoPorts)
{
    uint32_t out = 0;
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_SCSI, 0, &out, 1), 2u);
    EXPECT_EQ(ScsiIssueDeviceCmd(0, 0, 0, inquiry, 6, data, sizeof data), 2u);
    EXPECT_EQ(ScsiSendDeviceData(0, 0, 0, inquiry, 6, data, sizeof data), 2u);
    // The hazard query and the close don't pass on the registry's 2; they answer as for an unknown
    // adapter, and the hazard still becomes 9.
    uint32_t hazard = 0;
    EXPECT_EQ(ScsiGetAdapterHazard(0, &hazard), ERROR_BAD_DEVICE);
    EXPECT_EQ(hazard, 9u);
    EXPECT_EQ(ScsiCloseAdapter(0), ERROR_BAD_DEVICE);
}

} // namespace

namespace {

TEST(RefusedHost, ExportsReportInvalidData)
{
    uint32_t out = 0;
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_SCSI, 0, &out, 1), 13u);
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    EXPECT_EQ(ScsiIssueDeviceCmd(0, 0, 0, inquiry, 6, data, sizeof data), 13u);
}

} // namespace

namespace {

// The lines of the request log file VELDRANE_REQUEST_LOG names, each read up
// to a bounded length.
std::vector<std::string> LoggedLines()
{
    std::vector<std::string> lines;
    const char* path = std::getenv("VELDRANE_REQUEST_LOG");
    // Without the variable the list is empty, so the log test stops at its first assertion.
    if (path == nullptr) return lines;
    std::ifstream file(path);
    // A line must fit in 1023 characters: a longer one sets the stream's failbit, which ends the
    // loop there.
    char line[1024];
    while (file.getline(line, sizeof line)) lines.emplace_back(line);
    return lines;
}

// Where a line is among the lines from `from` on; lines.size() if not there.
std::size_t Find(const std::vector<std::string>& lines, std::size_t from, const std::string& line)
{
    // Clamping keeps the iterator within the list when `from` is past its end. The result counts
    // from the start of the list, not from `from`.
    const auto start = lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size()));
    return static_cast<std::size_t>(std::find(start, lines.end(), line) - lines.begin());
}

// A disk at target 0 of SCSI port 0, adapter 0, which the library reaches by
// its own path (tests/data/exports/logged-disk.json). The lines are the
// documented format; the CRC of the ASCII digits 1 to 9 is CRC-32's check
// value CBF43926h.
TEST(RequestLog, EachCommandIsInTheFileOnceMadeInOrder)
{
    // The file may already hold lines, so the search starts behind them.
    const std::size_t before = LoggedLines().size();
    const uint8_t writeBuffer[10] = {0x3B, 0x02, 0, 0, 0, 0, 0, 0, 9, 0};
    const uint8_t digits[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    static_cast<void>(ScsiSendDeviceData(0, 0, 0, writeBuffer, sizeof writeBuffer, digits, sizeof digits));
    const std::vector<std::string> lines = LoggedLines();
    const std::size_t sent =
        Find(lines, before,
             R"(control path="\\.\PhysicalDrive0" code=0x4D004 cdb=[3B 02 00 00 00 00 00 00 09 00] )"
             R"(direction=out transfer=9 data-crc32=CBF43926 result=0)");
    ASSERT_LT(sent, lines.size()) << "the WRITE BUFFER is not in the file yet";
    // This also keeps `sent - 1` below from wrapping around at 0 and makes it a line added by this
    // call.
    ASSERT_GT(sent, before) << "the drive is opened first";
    EXPECT_EQ(lines[sent - 1], R"(open path="\\.\PhysicalDrive0" access=0xC0000000 share=0x3 disposition=3 result=0)");

    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    EXPECT_EQ(ScsiIssueDeviceCmd(0, 0, 0, inquiry, sizeof inquiry, data, sizeof data), 0u);
    const std::vector<std::string> more = LoggedLines();
    // The comparison below reads `lines.size()` entries of `more`, so a shorter list has to stop
    // the test first.
    ASSERT_GE(more.size(), lines.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), more.begin())) << "lines are only ever added";
    EXPECT_LT(Find(more, lines.size(),
                   R"(control path="\\.\PhysicalDrive0" code=0x4D004 cdb=[12 00 00 00 24 00] direction=in )"
                   R"(transfer=36 result=0)"),
              more.size())
        << "the INQUIRY after it";
}

} // namespace
