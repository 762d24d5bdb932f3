// The host's device paths, whole and cut to a smaller room.
#include "adapters/DevicePaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace veldrane {
namespace {

struct PathCase {
    void (*write)(char*, std::size_t, uint32_t);
    uint32_t number;
    const char* path;
};

TEST(DevicePaths, EachKindWithItsNumber)
{
    const PathCase cases[] = {
        {PortPath, 0, "\\\\.\\SCSI0:"},
        {PortPath, 255, "\\\\.\\SCSI255:"},
        {PhysicalDrivePath, 23, "\\\\.\\PhysicalDrive23"},
        {PhysicalDrivePath, 4294967295u, "\\\\.\\PhysicalDrive4294967295"},
        {ScannerPath, 0, "\\\\.\\Scanner0"},
        {TapePath, 10, "\\\\.\\TAPE10"},
        {RaidDriverPath, 3, "\\\\.\\ZQN3"},
    };
    for (const PathCase& c : cases) {
        // The buffer starts full of 'x', so a writer that left out the terminator would produce a
        // longer string and fail the comparison.
        char text[kDevicePathRoom];
        std::memset(text, 'x', sizeof text);
        c.write(text, sizeof text, c.number);
        EXPECT_STREQ(text, c.path);
    }
    char volume[kDevicePathRoom];
    VolumePath(volume, sizeof volume, 'D');
    EXPECT_STREQ(volume, "\\\\.\\D:");
}

TEST(DevicePaths, CutToTheRoomAndTerminated)
{
    char text[12];
    std::memset(text, 'x', sizeof text);
    PhysicalDrivePath(text, 8, 12);
    // A room of 8 holds the seven characters \\.\Phy and the terminator. The explicit length 8
    // keeps the embedded null in the expected string, so the terminator is compared too.
    EXPECT_EQ(std::string(text, 8), std::string("\\\\.\\Phy\0", 8));
    EXPECT_EQ(text[8], 'x'); // nothing written past the room

    // With room for one byte, only the terminator fits.
    PortPath(text, 1, 3);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[1], '\\'); // the earlier path's byte, untouched

    std::memset(text, 'x', sizeof text);
    // A room of 0 leaves no place even for the terminator, and a null buffer is accepted with it.
    PortPath(text, 0, 3);
    PortPath(nullptr, 0, 3);
    EXPECT_EQ(text[0], 'x');
}

} // namespace
} // namespace veldrane
