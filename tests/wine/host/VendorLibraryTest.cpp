// The vendor array library through the real loader: the stand-in built here
// (wine_afaapi.dll), installed as "AfaApi.dll" in the system directory beside
// the controller software's marker, is loaded by name and called through its
// exports; a copy only in the current directory is never loaded.
#include "ProgramFolder.h"
#include "TempFolder.h"
#include "adapters/idac/VendorArrayLibrary.h"
#include "host/Win32Host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace veldrane {
namespace {

std::string SystemFile(const char* name)
{
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, length) + "\\" + name;
}

// Installs the files for the test's life and removes them again.
class Installed {
public:
    Installed(bool marker, bool library) : marker_(marker), library_(library)
    {
        const std::string stand = wine_test::ProgramFolder() + "\\wine_afaapi.dll";
        if (marker_) ok_ = CopyFileA(stand.c_str(), SystemFile("AfaAppSe.dll").c_str(), FALSE) != 0;
        // FALSE lets the copy replace an existing file. A failed marker copy skips this one, so
        // ok_ is true only if each requested copy worked.
        if (library_) ok_ = ok_ && CopyFileA(stand.c_str(), SystemFile("AfaApi.dll").c_str(), FALSE) != 0;
    }
    ~Installed()
    {
        if (marker_) DeleteFileA(SystemFile("AfaAppSe.dll").c_str());
        if (library_) DeleteFileA(SystemFile("AfaApi.dll").c_str());
    }
    bool Ok() const { return ok_; }

private:
    bool marker_, library_;
    bool ok_ = true;
};

class VendorLibrary : public ::testing::Test {
protected:
    Win32Host host_;
};

// AfaApi.dll is in place but the marker is not, so its presence alone must not be enough; the null
// module handle shows that nothing stayed mapped.
TEST_F(VendorLibrary, NotInstalledIsNotLoaded)
{
    Installed files(false, true);
    ASSERT_TRUE(files.Ok()) << GetLastError();
    VendorArrayLibrary library(host_);
    EXPECT_EQ(library.Load(), status::kModNotFound);
    EXPECT_FALSE(library.Loaded());
    EXPECT_EQ(GetModuleHandleA("AfaApi.dll"), nullptr);
}

TEST_F(VendorLibrary, InstalledIsLoadedAndCalledThroughItsExports)
{
    Installed files(true, true);
    ASSERT_TRUE(files.Ok()) << GetLastError();
    {
        VendorArrayLibrary library(host_);
        ASSERT_EQ(library.Load(), status::kOk);
        EXPECT_NE(GetModuleHandleA("AfaApi.dll"), nullptr);
        for (uint32_t i = 0; i < kArrayFunctionCount; ++i) EXPECT_TRUE(library.Resolved(static_cast<ArrayFunction>(i)));

        ArrayHandle handle = 0;
        EXPECT_EQ(library.OpenAdapter("\\\\.\\ZQN1", &handle), ArrayCallResult::Answer(0));
        ASSERT_EQ(library.OpenAdapter("\\\\.\\ZQN0", &handle), kArrayCallSucceeded);
        EXPECT_EQ(handle, 0x5A51u);
        uint8_t general[568] = {};
        library.GeneralInformation(handle, general);
        uint32_t number = 0;
        // The number sits at a byte offset in a raw buffer, so it is copied out rather than read
        // through a cast pointer, which would break the aliasing rules.
        std::memcpy(&number, general + 284, 4);
        EXPECT_EQ(number, 4624u);
        uint8_t list[960] = {};
        uint32_t stamp = 0;
        uint32_t count = 0;
        ASSERT_EQ(library.ContainerList(handle, &stamp, sizeof list, &count, list), kArrayCallSucceeded);
        EXPECT_EQ(stamp, 77u);
        EXPECT_EQ(count, 1u);
        uint8_t information[4608] = {};
        ASSERT_EQ(library.ContainerInfo(handle, list, information, sizeof information), kArrayCallSucceeded);
        EXPECT_EQ(information[28], 1);
        EXPECT_EQ(information[512 + 5], 1);
        library.CloseAdapter(handle);

        // Unloading has to happen while files is still alive: its destructor deletes the DLL, and
        // Windows refuses to delete one that is still mapped.
        EXPECT_EQ(library.Unload(), status::kOk);
        EXPECT_FALSE(library.Loaded());
    }
    EXPECT_EQ(GetModuleHandleA("AfaApi.dll"), nullptr) << "unloaded";
}

TEST_F(VendorLibrary, ACopyOnlyInTheCurrentDirectoryIsNeverLoaded)
{
    Installed marker(true, false);
    ASSERT_TRUE(marker.Ok()) << GetLastError();
    wine_test::TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string stand = wine_test::ProgramFolder() + "\\wine_afaapi.dll";
    ASSERT_TRUE(CopyFileA(stand.c_str(), folder.File("AfaApi.dll").c_str(), FALSE)) << GetLastError();
    char previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));

    VendorArrayLibrary library(host_);
    const Status loaded = library.Load();
    // Taken before the plain LoadLibraryA below, which would itself bring the module in and spoil
    // the answer.
    const bool module = GetModuleHandleA("AfaApi.dll") != nullptr;
    // The plain search would have found it there.
    HMODULE plain = LoadLibraryA("AfaApi.dll");
    const bool plainFound = plain != nullptr;
    if (plain) FreeLibrary(plain);
    // Restored before the checks and before folder is destroyed, since a process's current
    // directory cannot be removed.
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(loaded, status::kModNotFound);
    EXPECT_FALSE(module);
    EXPECT_TRUE(plainFound);
    // A failed attempt is not repeated within 3000 ms.
    EXPECT_EQ(library.Load(), status::kModNotFound);
}

} // namespace
} // namespace veldrane
