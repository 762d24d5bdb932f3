// Directories, environment, time, drive letters, memory and run-time libraries
// through the Windows host over the real API.
#include "ProgramFolder.h"
#include "TempFolder.h"
#include "host/Win32Host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace veldrane {
namespace {

// Compares Win32Host's answers on directories, environment, time, drives, memory and libraries
// with direct API calls or with values known for a Wine prefix. The tests share no state beyond a
// host made anew for each of them. Calls that fill text are made once with ample room and again
// with 4 bytes, to check the size they report and that nothing lands past the room.
constexpr char kGuardChar = 'E';

class Win32HostSystem : public ::testing::Test {
protected:
    Win32Host host_;
};

TEST_F(Win32HostSystem, DirectoriesAnswerLikeTheApi)
{
    struct Case {
        const char* what;
        // A pointer to member lets one loop run the same checks on both directory calls, which
        // have the same signature.
        uint32_t (Win32Host::*call)(char*, uint32_t);
        const char* path;
    };
    const Case cases[] = {
        {"Windows", &Win32Host::WindowsDirectory, "C:\\windows"},
        {"system", &Win32Host::SystemDirectory, "C:\\windows\\system32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t length = static_cast<uint32_t>(std::strlen(c.path));
        char buffer[MAX_PATH];
        EXPECT_EQ((host_.*c.call)(buffer, sizeof buffer), length);
        // Compared without regard to case, because Windows paths are case-insensitive and the
        // spelling of the directory may differ.
        EXPECT_EQ(lstrcmpiA(buffer, c.path), 0) << buffer;
        // Too small: the room needed with the terminator, nothing past the room.
        std::memset(buffer, kGuardChar, sizeof buffer);
        // Success gives the length without the terminator, too little room the size with it:
        // "C:\windows" answers 10 when it fits and 11 here.
        EXPECT_EQ((host_.*c.call)(buffer, 4), length + 1);
        for (std::size_t i = 4; i < 16; ++i) EXPECT_EQ(buffer[i], kGuardChar) << i;
    }
}

TEST_F(Win32HostSystem, EnvironmentReferencesAreExpanded)
{
    char buffer[MAX_PATH];
    // Unlike the directory calls, this count includes the terminator even on success:
    // "C:\windows\x.sys" has 16 characters, so 17.
    EXPECT_EQ(host_.ExpandEnvironment("%SystemRoot%\\x.sys", buffer, sizeof buffer), 17u);
    EXPECT_EQ(lstrcmpiA(buffer, "C:\\windows\\x.sys"), 0) << buffer;
    // An unknown variable stays in the text as written: 26 characters and the terminator make 27.
    EXPECT_EQ(host_.ExpandEnvironment("%VeldraneNoSuchVariable%\\x", buffer, sizeof buffer), 27u);
    EXPECT_STREQ(buffer, "%VeldraneNoSuchVariable%\\x");
    std::memset(buffer, kGuardChar, sizeof buffer);
    EXPECT_EQ(host_.ExpandEnvironment("%SystemRoot%\\x.sys", buffer, 4), 17u);
    for (std::size_t i = 4; i < 24; ++i) EXPECT_EQ(buffer[i], kGuardChar) << i;
}

TEST_F(Win32HostSystem, TickCountAndWallClockAreTheHosts)
{
    const DWORD tickBefore = GetTickCount();
    const std::time_t wallBefore = std::time(nullptr);
    const uint32_t tick = host_.TickCount();
    const uint32_t wall = host_.WallSeconds();
    // Unsigned differences stay right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32, while comparing the raw values would fail.
    EXPECT_LE(tick - tickBefore, GetTickCount() - tickBefore);
    EXPECT_GE(wall, static_cast<uint32_t>(wallBefore));
    EXPECT_LE(wall, static_cast<uint32_t>(std::time(nullptr)));
}

TEST_F(Win32HostSystem, WinesDriveLettersAreFixed)
{
    const uint32_t letters = host_.LogicalDriveMask();
    EXPECT_EQ(letters, static_cast<uint32_t>(GetLogicalDrives()));
    EXPECT_NE(letters & (1u << 2), 0u);  // C:
    EXPECT_NE(letters & (1u << 25), 0u); // Z:
    EXPECT_EQ(host_.DriveType("C:\\"), kDriveFixed);
    EXPECT_EQ(host_.DriveType("Z:\\"), kDriveFixed);
    // Searches downwards from Y for the first letter not in use and checks that one only; C and Z
    // were dealt with above.
    for (char letter = 'Y'; letter > 'C'; --letter) {
        if (letters & (1u << (letter - 'A'))) continue;
        const char root[4] = {letter, ':', '\\', 0};
        EXPECT_EQ(host_.DriveType(root), kDriveNoRootDir) << root;
        break;
    }
}

TEST_F(Win32HostSystem, MemoryAndPages)
{
    EXPECT_GT(host_.PhysicalMemoryBytes(), 0u);
    uint32_t pageSize = 0;
    uint32_t pages = 0;
    ASSERT_EQ(host_.PageInformation(&pageSize, &pages), status::kOk);
    EXPECT_EQ(pageSize, 4096u);
    EXPECT_GT(pages, 0u);
}

TEST_F(Win32HostSystem, LibrariesAndTheirFunctions)
{
    HostHandle library = 0;
    EXPECT_EQ(host_.OpenLibrary("veldrane_no_such_library.dll", &library), status::kModNotFound);
    ASSERT_EQ(host_.OpenLibrary("kernel32.dll", &library), status::kOk);
    void* function = nullptr;
    ASSERT_EQ(host_.LibraryFunction(library, "GetTickCount", &function), status::kOk);
    // Both routes must give the same address. GetModuleHandleA takes no reference of its own, so
    // there is nothing extra to release.
    EXPECT_EQ(function, reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount")));
    EXPECT_EQ(host_.LibraryFunction(library, "VeldraneNoSuchFunction", &function), status::kProcNotFound);
    EXPECT_EQ(host_.CloseLibrary(library), status::kOk);
}

TEST_F(Win32HostSystem, ALibraryOnlyInTheCurrentDirectoryIsNotLoaded)
{
    wine_test::TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string source = wine_test::ProgramFolder() + "\\wine_driver.dll";
    // The new name keeps the loader from finding a module of the original name elsewhere, so only
    // the copy in this folder can match.
    ASSERT_TRUE(CopyFileA(source.c_str(), folder.File("veldrane_cwd_only.dll").c_str(), FALSE)) << GetLastError();
    char previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));

    HostHandle library = 0;
    const Status error = host_.OpenLibrary("veldrane_cwd_only.dll", &library);
    // The plain search does look in the current directory: the file is loadable.
    HMODULE plain = LoadLibraryA("veldrane_cwd_only.dll");
    const bool plainFound = plain != nullptr;
    if (plain) FreeLibrary(plain);
    // Goes back before any check and before folder's destructor, which could not remove the
    // current directory.
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(error, status::kModNotFound);
    EXPECT_TRUE(plainFound);
}

TEST_F(Win32HostSystem, BusAddressesLeadBackToTheirPointers)
{
    uint8_t first[16];
    uint8_t second[16];
    const uint32_t a = host_.ToBusAddress(first);
    const uint32_t b = host_.ToBusAddress(second);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(host_.FromBusAddress(a), first);
    EXPECT_EQ(host_.FromBusAddress(b), second);
    // Only a 32-bit build can use the pointer value itself as the address. A 64-bit pointer may
    // not fit in 32 bits, so there the test asks just for distinct, non-zero values that lead
    // back.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(a, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first)));
    }
}

} // namespace
} // namespace veldrane
