/*
 * Picks a volume from the mask, opens the test file there and lets the host's answer whether it
 * existed choose between a read and a write followed by deletion. The result is the status of that
 * open, read or write; close and delete failures do not change it.
 */
#include "commands/FileTest.h"

#include "windows/Access.h"

#include <cstdio>

namespace veldrane {

namespace {
constexpr const char* kTestFileName = "$ZQTest.dat";
constexpr uint32_t kLetters = 26;
constexpr uint32_t kTestPathRoom = 32;
} // namespace

Status RunFileTest(Host& host, uint32_t volumeMask)
{
    // The lowest set bit names the letter: mask 0x0C stops at bit 2, which is drive C. Bits above
    // 25 are ignored.
    uint32_t bit = 0;
    while (bit < kLetters && (volumeMask & (1u << bit)) == 0) ++bit;
    if (bit == kLetters) return status::kNoDriveLetter;
    char path[kTestPathRoom];
    std::snprintf(path, sizeof path, "%c:\\%s", static_cast<char>('A' + bit), kTestFileName);

    HostHandle file = 0;
    bool existed = false;
    // Opening and creating are one call, so existed reliably tells whether this test made the file
    // and may delete it.
    Status result = host.OpenPath(path, kGenericRead | kGenericWrite, 0, kOpenAlways, &file, &existed);
    if (result != status::kOk) return result;
    uint8_t bytes[kFileTestLength];
    uint32_t done = 0;
    if (existed) {
        // Someone else's file: read it, keep it.
        result = host.Read(file, bytes, sizeof bytes, &done);
        static_cast<void>(host.ClosePath(file)); // the read's result stands
        return result;
    }
    for (uint32_t i = 0; i < kFileTestLength; ++i) bytes[i] = static_cast<uint8_t>(i);
    result = host.Write(file, bytes, sizeof bytes, &done);
    static_cast<void>(host.ClosePath(file));  // the write's result stands
    static_cast<void>(host.RemoveFile(path)); // the test's own file never stays
    return result;
}

} // namespace veldrane
