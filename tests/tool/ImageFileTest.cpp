// Reading a firmware image whole: every byte as it is in the file, an empty
// file, and no image at all for anything that is not a complete read.
#include "tool/ImageFile.h"
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ombrelix {
namespace {

std::string BytesOf(const FirmwareImage& image)
{
    return std::string(reinterpret_cast<const char*>(image.bytes.get()), image.length);
}

TEST(ReadWholeFile, EveryByteUnchanged)
{
    // Line ends, a zero, the end-of-file mark of text streams and high bytes.
    const std::string binary("\x00\x01\r\n\n\x1A\xFF\x80tail\r", 12);
    std::string large(100000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 256);
    for (const std::string& bytes : {binary, large}) {
        test::WorkingDirectory directory;
        directory.Write("FW0002.BIN", bytes);
        FirmwareImage image;
        ASSERT_EQ(ReadWholeFile("FW0002.BIN", image), 0u);
        EXPECT_EQ(image.length, bytes.size());
        EXPECT_EQ(BytesOf(image), bytes);
    }
}

TEST(ReadWholeFile, EmptyFileIsAnImageOfNoBytes)
{
    test::WorkingDirectory directory;
    directory.Write("EMPTY.BIN", "");
    FirmwareImage image;
    ASSERT_EQ(ReadWholeFile("EMPTY.BIN", image), 0u);
    EXPECT_EQ(image.length, 0u);
    EXPECT_NE(image.bytes, nullptr);
}

TEST(ReadWholeFile, NoImageUnlessTheWholeFileWasRead)
{
    test::WorkingDirectory directory;
    std::filesystem::create_directory("FOLDER.BIN");
    directory.Write("OLD.BIN", "old");
    for (const char* path : {"MISSING.BIN", "FOLDER.BIN"}) {
        FirmwareImage image;
        ASSERT_EQ(ReadWholeFile("OLD.BIN", image), 0u);
        const StatusCode status = ReadWholeFile(path, image);
        EXPECT_NE(status, 0u) << path;
        if (std::string(path) == "MISSING.BIN") {
            EXPECT_EQ(status, 2u);
        }
        EXPECT_EQ(image.bytes, nullptr) << path;
        EXPECT_EQ(image.length, 0u) << path;
    }
}

} // namespace
} // namespace ombrelix
