// Firmware download by WRITE BUFFER: whole images in mode 5 with the drive
// becoming ready for its activation time, segments in mode 7 by offset or by
// buffer id, and downloads that do not arrive whole.
#include <string>

#include <gtest/gtest.h>

#include "sim/DownloadSteps.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::CallDevice;
using testing::Revision;
using testing::RunSteps;
using testing::Sense;
using testing::Step;
using testing::WriteBuffer;
using ::veldrane::testing::MachineFor;

// Runs tables of WRITE BUFFER downloads against simulated disks and checks what the host sees
// after each row. Each test builds its own machine from the same description, so no download
// carries over into another test. Within a table the rows run in order on one drive, and later
// rows depend on the state earlier ones left. A row gives the milliseconds that pass before its
// command, the command, its data, then the expected call result, SCSI status and sense. Revision
// rows in between show which firmware the drive reports at that point.
const ByteVector kFirmwareTestUnitReady = {0x00, 0, 0, 0, 0, 0};

// The firmware text is spliced in unquoted, so it must be a complete JSON object. Revision A001 is
// the starting point: a Revision row that still finds it shows that no image has taken effect.
std::string FirmwareDisk(uint32_t target, const std::string& firmware)
{
    return R"({"target": )" + std::to_string(target) +
           R"(, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT", "revision": "A001", "inquiryLength": 36,
            "capacityBlocks": 1000, "firmware": )" +
           firmware + "}";
}

// FirmwareDisk 0 takes whole images and activates for 20 seconds; disk 1 takes a
// 12-byte image in segments by offset, its revision at byte 4 of the image;
// disk 2 takes an 8-byte image in 4-byte segments by buffer id; disk 3 has no
// firmware to download.
const std::string kFirmwareMachine = R"({"ports": [{"buses": [{"devices": [)" +
                                     FirmwareDisk(0, R"({"activationSeconds": 20, "nextRevision": "B002"})") + ", " +
                                     FirmwareDisk(1, R"({"imageBytes": 12, "revisionOffset": 4})") + ", " +
                                     FirmwareDisk(2, R"({"imageBytes": 8, "segments": "bufferId", "segmentBytes": 4,
                                         "nextRevision": "E005"})") +
                                     R"(, {"target": 3, "type": "disk", "capacityBlocks": 1000}]}]}]})";

TEST(Firmware, AWholeImageIsTakenThenTheDriveIsNotReadyForItsActivationTime)
{
    auto machine = MachineFor(kFirmwareMachine);
    ASSERT_TRUE(machine);
    const ByteVector image(16, 0x5A);
    // Sense key 2 is NOT READY, and code 04 with qualifier 01 means the unit is in the process of
    // becoming ready.
    const ByteVector becomingReady = Sense(2, 0x04, 0x01);
    // The waits add up over the rows: 19999 ms leaves the drive one short of its 20 seconds and
    // still refusing, and 1 more makes 20000, when it is ready and the new revision shows.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"mode 5, the whole image", 0, WriteBuffer(5, 0, 0, 16), image, 0, 0, {}},
                 Revision("the old revision while it activates", 0, "A001"),
                 {"activating", 0, kFirmwareTestUnitReady, {}, 0, 2, becomingReady},
                 {"another image waits too", 0, WriteBuffer(5, 0, 0, 16), image, 0, 2, becomingReady},
                 {"a millisecond before", 19999, kFirmwareTestUnitReady, {}, 0, 2, becomingReady},
                 {"ready", 1, kFirmwareTestUnitReady, {}, 0, 0, {}},
                 Revision("the new revision", 0, "B002"),
             });
}

TEST(Firmware, ADriveWithoutAnImageLengthTakesWholeImagesOnly)
{
    auto machine = MachineFor(kFirmwareMachine);
    ASSERT_TRUE(machine);
    const ByteVector invalidField = Sense(5, 0x24);
    const ByteVector image(16, 0x5A);
    // The row with a list length of 32 sends only 16 bytes and gets 1A, parameter list length
    // error, where the others get 24, invalid field. The last two rows show that no refusal
    // started an activation or changed the revision.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"mode 7", 0, WriteBuffer(7, 0, 0, 16), image, 0, 2, invalidField},
                 {"mode 5 with an offset", 0, WriteBuffer(5, 0, 16, 16), image, 0, 2, invalidField},
                 {"mode 5 with a buffer id", 0, WriteBuffer(5, 1, 0, 16), image, 0, 2, invalidField},
                 {"mode 2, data", 0, WriteBuffer(2, 0, 0, 16), image, 0, 2, invalidField},
                 {"a parameter list longer than what came", 0, WriteBuffer(5, 0, 0, 32), image, 0, 2, Sense(5, 0x1A)},
                 {"still ready", 0, kFirmwareTestUnitReady, {}, 0, 0, {}},
                 Revision("and the same", 0, "A001"),
             });
    // Without a firmware entry the operation code itself is refused, code 20, not a field of the
    // command.
    RunSteps(*machine, "\\\\.\\PhysicalDrive3",
             {{"no firmware to download", 0, WriteBuffer(5, 0, 0, 16), image, 0, 2, Sense(5, 0x20)}});
}

TEST(Firmware, SegmentsByOffsetMakeAnImageAndAnInterruptedDownloadKeepsTheOldFirmware)
{
    auto machine = MachineFor(kFirmwareMachine);
    ASSERT_TRUE(machine);
    const ByteVector invalidField = Sense(5, 0x24);
    // Bytes 4 to 7 hold the revision, matching the disk's revisionOffset of 4, so this image
    // yields C003 and the next one D004.
    const ByteVector first = {0, 0, 0, 0, 'C', '0', '0', '3'};
    const ByteVector firstAgain = {0, 0, 0, 0, 'D', '0', '0', '4'};
    const ByteVector last = {9, 9, 9, 9};
    // After bytes 0-7 the only offset that continues the image is 8. Offset 4 is refused and drops
    // what was collected, so even the right offset 8 then fails until a download starts again at
    // 0. The 8 bytes at offset 8 would end at 16, past the 12-byte image.
    RunSteps(*machine, "\\\\.\\PhysicalDrive1",
             {
                 {"mode 7, bytes 0-7", 0, WriteBuffer(7, 0, 0, 8), first, 0, 0, {}},
                 Revision("not whole yet", 0, "A001"),
                 {"bytes 8-11", 0, WriteBuffer(7, 0, 8, 4), last, 0, 0, {}},
                 Revision("the revision the image carries, without activation time", 0, "C003"),
                 {"a new image: bytes 0-7", 0, WriteBuffer(7, 0, 0, 8), firstAgain, 0, 0, {}},
                 {"other commands between segments", 0, kFirmwareTestUnitReady, {}, 0, 0, {}},
                 {"a segment out of order", 0, WriteBuffer(7, 0, 4, 4), last, 0, 2, invalidField},
                 {"the image was given up", 0, WriteBuffer(7, 0, 8, 4), last, 0, 2, invalidField},
                 Revision("the old firmware stays", 0, "C003"),
                 {"a segment beyond the image", 0, WriteBuffer(7, 0, 8, 8), ByteVector(8, 0), 0, 2, invalidField},
                 {"in mode 5 the segments count alike", 0, WriteBuffer(5, 0, 0, 8), firstAgain, 0, 0, {}},
                 {"the rest", 0, WriteBuffer(5, 0, 8, 4), last, 0, 0, {}},
                 Revision("taken", 0, "D004"),
             });
}

TEST(Firmware, SegmentsByBufferIdAndThePortsCacheKeepsTheRevisionItBootedWith)
{
    auto machine = MachineFor(kFirmwareMachine);
    ASSERT_TRUE(machine);
    // The buffer id counts segments while the offset stays 0: id 0 fills bytes 0-3, id 1 bytes
    // 4-7, and 2 * 4 makes the 8-byte image whole.
    RunSteps(*machine, "\\\\.\\PhysicalDrive2",
             {
                 {"buffer id 0", 0, WriteBuffer(7, 0, 0, 4), {1, 2, 3, 4}, 0, 0, {}},
                 {"buffer id 1", 0, WriteBuffer(7, 1, 0, 4), {5, 6, 7, 8}, 0, 0, {}},
                 Revision("taken", 0, "E005"),
             });
    testing::Reply cache = CallDevice(*machine, "\\\\.\\SCSI0:", 0x4100C, {}, 4096);
    ASSERT_EQ(cache.result, status::kOk);
    // Cut to the returned length, so the search covers only what the port answered; zero bytes
    // inside the reply do not end the string.
    const std::string text(cache.out.begin(), cache.out.begin() + cache.returned);
    EXPECT_EQ(text.find("E005"), std::string::npos);
    EXPECT_NE(text.find("A001"), std::string::npos);
}

} // namespace
} // namespace veldrane::sim
