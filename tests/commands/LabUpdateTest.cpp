// The bundled lab machine's updatable disk takes the bundled image: the
// update a newcomer runs against examples/lab.json works end to end.
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::CommandsSent;
using testing::LibraryOver;

// What a download's observer is told: every WRITE BUFFER of the plan, in order,
// with the status the drive gave it.
class SegmentLog : public DownloadObserver {
public:
    void SegmentSent(const DownloadSegment& segment, std::size_t index, std::size_t count, Status result,
                     const SenseData&) override
    {
        lines.push_back(std::to_string(index + 1) + "/" + std::to_string(count) + " at " +
                        std::to_string(segment.imageOffset) + " length " + std::to_string(segment.length) + " status " +
                        std::to_string(PublicNumber(result)));
    }
    std::vector<std::string> lines;
};

TEST(LabUpdate, TheObserverIsToldOfEverySegment)
{
    std::string error;
    std::shared_ptr<sim::Machine> machine =
        sim::Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/lab.json", &error);
    ASSERT_TRUE(machine) << error;
    auto library = LibraryOver(machine);
    std::ifstream file(std::string(VELDRANE_EXAMPLES_DIR) + "/firmware/ST318404-B002.bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    SegmentLog log;
    machine->ClearLog();
    ASSERT_EQ(
        PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), static_cast<uint32_t>(image.size()), 0, &log)),
        0u);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"1/2 at 0 length 32768 status 0", "2/2 at 32768 length 8192 status 0"}));
    EXPECT_EQ(CommandsSent(*machine, 0x3B),
              (std::vector<std::string>{"3B 07 00 00 00 00 00 80 00 00", "3B 07 00 00 80 00 00 20 00 00"}));
}

TEST(LabUpdate, BundledImageUpdatesTheLabDisk)
{
    std::string error;
    std::shared_ptr<sim::Machine> machine =
        sim::Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/lab.json", &error);
    ASSERT_TRUE(machine) << error;
    std::ifstream file(std::string(VELDRANE_EXAMPLES_DIR) + "/firmware/ST318404-B002.bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(image.size(), 40960u);
    auto library = LibraryOver(machine);

    DeviceRecord before{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 2, &before)), 0u);
    ASSERT_EQ(std::string(before.revision, 4), "B001");
    uint32_t level = 0;
    EXPECT_EQ(PublicNumber(library->DriveReadiness(0, 0, 2, &level)), 0u);
    EXPECT_EQ(level, 3u); // no volume on it

    machine->ClearLog();
    ASSERT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), static_cast<uint32_t>(image.size()), 0)),
              0u);
    // The drive's flags: chunks with running offsets, mode 7.
    EXPECT_EQ(CommandsSent(*machine, 0x3B),
              (std::vector<std::string>{"3B 07 00 00 00 00 00 80 00 00", "3B 07 00 00 80 00 00 20 00 00"}));
    std::vector<uint8_t> assembled;
    ASSERT_TRUE(machine->AssembledImage(0, 0, 2, 0, &assembled));
    EXPECT_TRUE(assembled == image);

    // The device list reads the new revision once its records are refreshed.
    machine->AdvanceSeconds(31);
    DeviceRecord after{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 2, &after)), 0u);
    EXPECT_EQ(std::string(after.revision, 4), "B002");
}

} // namespace
} // namespace veldrane
