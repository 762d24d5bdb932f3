// The registry methods of the Windows host over the real API. Values are set up
// with the API itself below a key of the test's own and read back through the host.
#include "host/Win32Host.h"

#include "api/PublicNumber.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace veldrane {
namespace {

// Writes known values and subkeys with the Windows API, then reads them back through Win32Host, so
// that a mistake in the host cannot hide behind its own writing. SetUp builds the tree under
// kTestKey and leaves it open in key_, which the tests use as their parent key. TearDown closes
// that handle and deletes the tree. Buffers are larger than the room announced to the host, and
// their guard bytes reveal writes past it.
constexpr char kTestKey[] = "SOFTWARE\\VeldraneWineHostTest";
constexpr uint8_t kGuard = 0xEE;

class Win32HostRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an interrupted earlier run may have left, since the enumeration test counts
        // the subkeys exactly.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string tooLong(299, 'x'); // 300 bytes with the terminator
        const std::string exactly(259, 'y'); // 260 bytes with the terminator
        const uint32_t number = 0x12345678;
        Set(key, "TooLong", REG_SZ, tooLong.c_str(), tooLong.size() + 1);
        Set(key, "Exactly260", REG_SZ, exactly.c_str(), exactly.size() + 1);
        Set(key, "Number", REG_DWORD, &number, sizeof number);
        // The literal has 5 bytes with its terminator; storing 4 leaves the zero out, so a reader
        // cannot rely on finding one.
        Set(key, "Unterminated", REG_BINARY, "C:\\x", 4);
        Set(key, "Text", REG_SZ, "hello", 6);
        Set(key, "Expandable", REG_EXPAND_SZ, "%SystemRoot%\\x", 15);
        for (const char* name : {"Initiator ID 7", "Alpha"}) {
            HKEY sub = nullptr;
            ASSERT_EQ(RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
            RegCloseKey(sub);
        }
        RegCloseKey(key);
        ASSERT_EQ(host_.RegistryOpenKey(0, kTestKey, &key_), status::kOk);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when key_ may still be 0.
        if (key_) static_cast<void>(host_.RegistryCloseKey(key_));
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey);
    }
    // Returns void because the ASSERT macros leave the function with a plain return.
    static void Set(HKEY key, const char* name, DWORD type, const void* data, std::size_t size)
    {
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
                  ERROR_SUCCESS);
    }

    Win32Host host_;
    RegistryKey key_ = 0;
};

TEST_F(Win32HostRegistry, ValuesAreReadAsRawBytesWithinTheRoomGiven)
{
    struct Case {
        const char* name;
        uint32_t room;
        uint32_t status;
        std::vector<uint8_t> bytes; // what is stored, when the status is 0
    };
    const Case cases[] = {
        // Wrong types are read like any other: the bytes as stored.
        {"Number", 8, 0, {0x78, 0x56, 0x34, 0x12}},
        {"Unterminated", 8, 0, {'C', ':', '\\', 'x'}},
        {"Text", 8, 0, {'h', 'e', 'l', 'l', 'o', 0}},
        {"Expandable", 32, 0, {'%', 'S', 'y', 's', 't', 'e', 'm', 'R', 'o', 'o', 't', '%', '\\', 'x', 0}},
        // Too long for the room: 234, nothing stored.
        {"TooLong", 260, 234, {}},
        {"Text", 5, 234, {}},
        {"Number", 3, 234, {}},
        {"NoSuchValue", 8, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(c.room));
        // 16 guard bytes follow the room. For "Number" with room 8 the buffer has 24 bytes, of
        // which the first 4 may change and the other 20 must keep kGuard.
        std::vector<uint8_t> buffer(c.room + 16, kGuard);
        // Goes in as the room and comes back as the stored size, so it is set again for each case.
        uint32_t size = c.room;
        EXPECT_EQ(PublicNumber(host_.RegistryQueryValue(key_, c.name, buffer.data(), &size)), c.status);
        if (c.status == 0) {
            ASSERT_EQ(size, c.bytes.size());
            EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), c.bytes);
        }
        // On failure nothing may be written, so the guard check then starts at byte 0 and covers
        // the room itself.
        const std::size_t written = c.status == 0 ? c.bytes.size() : 0;
        for (std::size_t i = written; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << "byte " << i;
    }
}

TEST_F(Win32HostRegistry, AValueThatExactlyFillsTheRoomIsRead)
{
    // The value is 259 letters and a zero: index 258 is the last letter, 259 the terminator and
    // 260 the first byte that must stay untouched.
    std::vector<char> buffer(260 + 4, 'E');
    uint32_t size = 260;
    EXPECT_EQ(host_.RegistryQueryValue(key_, "Exactly260", buffer.data(), &size), status::kOk);
    EXPECT_EQ(size, 260u);
    EXPECT_EQ(buffer[258], 'y');
    EXPECT_EQ(buffer[259], 0);
    EXPECT_EQ(buffer[260], 'E');
}

TEST_F(Win32HostRegistry, MissingKeysAndKeysBelowAnOpenKey)
{
    RegistryKey key = 0;
    EXPECT_EQ(host_.RegistryOpenKey(0, "SOFTWARE\\VeldraneWineHostTest\\NoSuchKey", &key), status::kFileNotFound);
    // With key_ as the parent the path is relative to it, whereas parent 0 above starts at the
    // local machine root.
    EXPECT_EQ(host_.RegistryOpenKey(key_, "NoSuchKey", &key), status::kFileNotFound);
    ASSERT_EQ(host_.RegistryOpenKey(key_, "Alpha", &key), status::kOk);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(host_.RegistryCloseKey(key), status::kOk);
}

TEST_F(Win32HostRegistry, SubkeysAreEnumeratedByIndexWithinTheRoom)
{
    std::vector<std::string> names;
    uint32_t index = 0;
    // The loop ends at the first error, so index then equals the number of names read: 0 and 1
    // succeed, 2 reports the end.
    for (;; ++index) {
        char name[256];
        uint32_t size = sizeof name;
        Status error = host_.RegistryEnumKey(key_, index, name, &size);
        if (!error.Ok()) {
            EXPECT_EQ(error, status::kNoMoreItems); // no more items
            break;
        }
        // On return size counts the characters without the terminator, so it must stay below the
        // full room.
        ASSERT_LT(size, sizeof name);
        names.emplace_back(name, size);
    }
    EXPECT_EQ(index, 2u);
    EXPECT_NE(std::find(names.begin(), names.end(), "Alpha"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Initiator ID 7"), names.end());

    // A name that does not fit the room with its terminator.
    char small[8];
    std::memset(small, kGuard, sizeof small);
    uint32_t size = 5;
    // The order of enumeration is not assumed; the index is taken from the names just read.
    const uint32_t alpha = names[0] == "Alpha" ? 0 : 1;
    // "Alpha" needs 6 bytes with its terminator, one more than the 5 offered. The 3 bytes behind
    // the room must keep the guard.
    EXPECT_EQ(host_.RegistryEnumKey(key_, alpha, small, &size), status::kMoreData);
    for (std::size_t i = 5; i < sizeof small; ++i) EXPECT_EQ(static_cast<uint8_t>(small[i]), kGuard);
}

} // namespace
} // namespace veldrane
