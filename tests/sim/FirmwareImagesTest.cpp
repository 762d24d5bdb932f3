// Drives that accept only listed firmware images, known by length and CRC-32:
// every complete image, however it was cut, is taken or refused by what it
// is, and the drive keeps the bytes it assembled; a download broken off by a
// fault keeps the old firmware and a new one starts over at offset 0.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/Bytes.h"
#include "sim/DownloadSteps.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::Chunk;
using testing::ChunkCount;
using testing::Chunking;
using testing::Revision;
using testing::RunSteps;
using testing::Sense;
using testing::Step;
using ::veldrane::testing::MachineFor;

// Sends firmware images to simulated drives in pieces and checks which ones a drive takes, what it
// reports meanwhile and which bytes it holds afterwards. ImagesDisk writes the JSON for one drive,
// and kImagesMachine joins four of them with different ways of accepting an image. Image and
// Changed supply the bytes, Chunk turns one piece into a step, and RunSteps plays steps against a
// drive path. Chunks go in order from 0; the result then shows in TEST UNIT READY, in the revision
// and in what Assembled reads back.
const ByteVector kImagesTestUnitReady = {0x00, 0, 0, 0, 0, 0};

// Gives one byte per character without a terminating zero, so "123456789" has 9 bytes, the length
// listed for disk 0.
ByteVector ImageBytes(const std::string& text) { return ByteVector(text.begin(), text.end()); }

// The value for "123456789" is the one under which kImagesMachine lists its 9-byte image, so this
// test ties the function to that list. Empty input gives 0.
TEST(Crc32, WellKnownCheckValues)
{
    const struct {
        std::string text;
        uint32_t crc;
    } rows[] = {
        {"", 0x00000000},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(row.text.data()), row.text.size()), row.crc) << row.text;
    }
}

// 100000 bytes counting up modulo 251, so that no two chunks look alike. Its
// CRC-32 is B353B8FAh (3008608506).
ByteVector Image()
{
    // 251 is prime and divides neither chunk size, so at 2048 bytes chunk 1 starts with 40 and
    // chunk 2 with 80. A chunk stored in the wrong place therefore changes the image.
    ByteVector image(100000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 251);
    return image;
}

// Flips one bit, turning byte 50000 from 51 to 50. The length stays the same, so the CRC-32 has to
// tell the two apart. The parameter is a copy, so the caller's image is unchanged.
ByteVector Changed(ByteVector image)
{
    image[50000] ^= 0x01;
    return image;
}

// The text in more follows a comma inside the disk's object, so it must be one or more complete
// JSON members with no comma at the end; an empty string would leave invalid JSON.
std::string ImagesDisk(uint32_t target, const std::string& more)
{
    return R"({"target": )" + std::to_string(target) +
           R"(, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT", "revision": "A001", "inquiryLength": 36,
            "capacityBlocks": 1000, )" +
           more + "}";
}

// ImagesDisk 0 takes whole images: the CRC-32 check string "123456789" (its CRC
// given as hex text) and the 100000-byte image (as an integer). ImagesDisk 1 takes
// the 100000-byte image in segments by offset, disk 2 in 2048-byte segments
// by buffer id, disk 3 by offset with its third WRITE BUFFER failing once.
const std::string kImages = R"({"bytes": 100000, "crc32": "0xB353B8FA", "revision": "C003"})";
// kImages must stay above this: such constants in one source file are initialized in the order of
// their definitions. In disk 3's fault, asc 68 is decimal for the 44h that the test expects.
const std::string kImagesMachine =
    R"({"ports": [{"buses": [{"devices": [)" + ImagesDisk(0, R"("firmware": {"activationSeconds": 30, "images": [
                    {"bytes": 9, "crc32": "0xCBF43926", "revision": "B002"},
                    {"bytes": 100000, "crc32": 3008608506, "revision": "C003"}]})") +
    ", " +
    ImagesDisk(1, R"("firmware": {"activationSeconds": 30, "imageBytes": 100000, "images": [)" + kImages + "]}") +
    ", " +
    ImagesDisk(2, R"("firmware": {"activationSeconds": 30, "imageBytes": 100000, "segments": "bufferId",
                            "segmentBytes": 2048, "images": [)" +
                      kImages + "]}") +
    ", " + ImagesDisk(3, R"("firmware": {"activationSeconds": 30, "imageBytes": 100000, "images": [)" + kImages + R"(]},
               "faults": [{"opcode": "0x3B", "after": 2, "times": 1, "sense": {"key": 4, "asc": 68}}])") +
    "]}]}]}";

// The disks sit at targets 0 to 3 in that order, so the target is also the drive number.
std::string DrivePath(uint8_t target) { return "\\\\.\\PhysicalDrive" + std::to_string(target); }

// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. Without
// an image the test is marked as failed but goes on.
ByteVector Assembled(Machine& machine, uint8_t target)
{
    std::vector<uint8_t> image;
    EXPECT_TRUE(machine.AssembledImage(0, 0, target, 0, &image));
    return image;
}

TEST(FirmwareImages, EveryCompleteImageIsTakenOrRefusedByItsLengthAndCrcAndKept)
{
    const ByteVector invalidFieldInList = Sense(5, 0x26);
    const struct Case {
        const char* what;
        uint8_t target;
        ByteVector image;
        Chunking how;
        const char* revision; // reported once ready; a refused image keeps A001
    } cases[] = {
        {"the check string, whole", 0, ImageBytes("123456789"), {5, 9, false}, "B002"},
        {"the large image, whole", 0, Image(), {5, 100000, false}, "C003"},
        {"one mode-5 command", 1, Image(), {5, 100000, false}, "C003"},
        {"mode 7, 32768 bytes at running offsets", 1, Image(), {7, 32768, false}, "C003"},
        {"mode 5, 32768 bytes at running offsets", 1, Image(), {5, 32768, false}, "C003"},
        {"mode 7, 2048 bytes at running buffer ids", 2, Image(), {7, 2048, true}, "C003"},
        {"a listed length, another CRC-32", 0, ImageBytes("123456780"), {5, 9, false}, nullptr},
        {"a length none has", 0, ImageBytes("1234567890"), {5, 10, false}, nullptr},
        {"one byte changed, at running offsets", 1, Changed(Image()), {7, 32768, false}, nullptr},
        {"one byte changed, at running buffer ids", 2, Changed(Image()), {7, 2048, true}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case, so the drive starts with A001 and holds no image from the
        // case before.
        auto machine = MachineFor(kImagesMachine);
        ASSERT_TRUE(machine);
        const std::string path = DrivePath(c.target);
        // The last chunk is sent apart, because only with it is the image whole and can be judged.
        // 100000 bytes make 4 chunks of 32768 or 49 of 2048, the last with 1696 bytes. An image
        // sent in one command gives last = 0 and skips the loop.
        const uint32_t last = ChunkCount(c.image, c.how) - 1;
        for (uint32_t i = 0; i < last; ++i) RunSteps(*machine, path, {Chunk(c.image, c.how, i)});
        if (c.revision != nullptr) {
            RunSteps(*machine, path,
                     {
                         Chunk(c.image, c.how, last),
                         {"activating", 0, kImagesTestUnitReady, {}, 0, 2, Sense(2, 0x04, 0x01)},
                         Revision("the old revision while it activates", 0, "A001"),
                         {"ready", 30000, kImagesTestUnitReady, {}, 0, 0, {}},
                         Revision("the listed image's revision", 0, c.revision),
                     });
        } else {
            // The wait before the revision is as long as an activation, so a refused image that
            // became active late would show.
            RunSteps(*machine, path,
                     {
                         Chunk(c.image, c.how, last, 2, invalidFieldInList),
                         {"no activation", 0, kImagesTestUnitReady, {}, 0, 0, {}},
                         Revision("the old firmware stays", 30000, "A001"),
                     });
        }
        // Holds for refused images too: the revision, not the stored bytes, tells whether an image
        // was taken.
        EXPECT_EQ(Assembled(*machine, c.target), c.image);
    }
}

// Plays four downloads in a row on one drive: broken off by the fault, refused, left after two
// chunks, and taken.
TEST(FirmwareImages, ADownloadBrokenOffKeepsTheOldFirmwareAndTheNextStartsOverAtOffsetZero)
{
    auto machine = MachineFor(kImagesMachine);
    ASSERT_TRUE(machine);
    const std::string path = DrivePath(3);
    const ByteVector image = Image();
    const ByteVector changed = Changed(image);
    const Chunking how{7, 32768, false};
    std::vector<uint8_t> none;
    // The fault lets chunks 0 and 1 through and strikes chunk 2, when 65536 bytes have arrived.
    RunSteps(*machine, path,
             {
                 Chunk(image, how, 0),
                 Chunk(image, how, 1),
                 Chunk(image, how, 2, 2, Sense(4, 0x44)),
                 {"the drive stays ready", 0, kImagesTestUnitReady, {}, 0, 0, {}},
                 Revision("with the old firmware", 30000, "A001"),
             });
    EXPECT_FALSE(machine->AssembledImage(0, 0, 3, 0, &none)) << "a part of an image is not kept";

    // The fault is used up, so chunk 2 passes this time, and the refusal comes with the fourth and
    // last chunk.
    for (uint32_t i = 0; i < ChunkCount(changed, how) - 1; ++i) RunSteps(*machine, path, {Chunk(changed, how, i)});
    RunSteps(*machine, path,
             {
                 Chunk(changed, how, ChunkCount(changed, how) - 1, 2, Sense(5, 0x26)),
                 Revision("an image from offset 0 again, whole but refused", 0, "A001"),
             });
    EXPECT_EQ(Assembled(*machine, 3), changed);

    RunSteps(*machine, path, {Chunk(image, how, 0), Chunk(image, how, 1)});
    EXPECT_EQ(Assembled(*machine, 3), changed) << "the last complete image until the next is whole";
    // Chunk 0 at offset 0 drops the 65536 bytes of the unfinished download and begins a new image.
    for (uint32_t i = 0; i < ChunkCount(image, how); ++i) RunSteps(*machine, path, {Chunk(image, how, i)});
    RunSteps(*machine, path, {Revision("begun once more at offset 0 and taken", 30000, "C003")});
    EXPECT_EQ(Assembled(*machine, 3), image);
    // Target 9 is not in kImagesMachine; the call returns false, as it does for a drive with no
    // complete image.
    EXPECT_FALSE(machine->AssembledImage(0, 0, 9, 0, &none)) << "no device there";
}

} // namespace
} // namespace veldrane::sim
