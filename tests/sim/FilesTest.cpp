// Files and folders of the simulated host, and what a volume's medium lets
// file calls do.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "host/Host.h"
#include "sim/Machine.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using ::veldrane::testing::MachineFor;
using ::veldrane::testing::RequestsOf;

// Builds simulated machines from JSON text and checks the status, byte counts and handles that
// their file calls give back. Each test makes its own Machine from kFiles or kVolumes, so what one
// test writes or removes is not seen by the next. Within a test a file usually goes through
// OpenPath, then Read or Write with the handle, then ClosePath, then RemoveFile or FindFile. The
// order counts, because an open file cannot be removed. FileContent looks at the stored bytes
// without a handle, and RequestsOf lists the calls the machine recorded.
constexpr const char* kFiles = R"({
  "windowsDirectory": "C:\\WINNT",
  "currentDirectory": "D:\\tools",
  "folders": [ "E:\\empty" ],
  "files": [
    { "path": "C:\\WINNT\\System32\\DRIVERS\\aic78xx.sys", "fileVersion": "5.00.2195.1" },
    { "path": "C:\\x.bin", "hex": "00 01 02" },
    { "path": "ZQExtDef.txt", "text": "line\r\n" }
  ]
})";

// The rows run in order on one machine, since one $ZQTest.dat row finds the file that the row
// before it created. Relative paths start from D:\tools, so \x.bin means D:\x.bin, which does not
// exist although C:\x.bin does. A missing last part gives kFileNotFound. A missing folder, or a
// drive kFiles does not mention such as F:, gives kPathNotFound, even with kOpenAlways, which
// creates a file but not its folder.
TEST(Files, OpenByDisposition)
{
    auto machine = MachineFor(kFiles);
    ASSERT_TRUE(machine);
    // alreadyExisted is true only where kOpenAlways met a file that was there; kOpenExisting
    // leaves it false even on success.
    struct Row {
        const char* path;
        uint32_t disposition;
        Status result;
        bool alreadyExisted;
    } rows[] = {
        {"C:\\x.bin", kOpenExisting, status::kOk, false},
        {"c:/X.BIN", kOpenExisting, status::kOk, false},
        {"D:\\TOOLS\\zqextdef.txt", kOpenExisting, status::kOk, false},
        {"ZQExtDef.txt", kOpenExisting, status::kOk, false}, // the current directory
        {"..\\tools\\.\\ZQExtDef.txt", kOpenExisting, status::kOk, false},
        {"\\x.bin", kOpenExisting, status::kFileNotFound, false}, // root of the current drive: D:
        {"C:\\missing.bin", kOpenExisting, status::kFileNotFound, false},
        {"C:\\WINNT\\system32\\missing.sys", kOpenExisting, status::kFileNotFound, false},
        {"C:\\nowhere\\missing.bin", kOpenExisting, status::kPathNotFound, false},
        {"F:\\missing.bin", kOpenExisting, status::kPathNotFound, false},
        {"C:\\WINNT", kOpenExisting, status::kAccessDenied, false}, // a folder
        {"C:\\a|b", kOpenExisting, status::kInvalidName, false},
        {"\\\\.\\Nothing0", kOpenExisting, status::kFileNotFound, false},
        {"C:\\x.bin", kOpenAlways, status::kOk, true},
        {"E:\\empty\\$ZQTest.dat", kOpenAlways, status::kOk, false},
        {"E:\\empty\\$zqtest.DAT", kOpenAlways, status::kOk, true}, // created by the row before
        {"E:\\nowhere\\$ZQTest.dat", kOpenAlways, status::kPathNotFound, false},
    };
    for (const Row& row : rows) {
        Machine::Handle handle = 0;
        // Starts as the opposite of the expected value, so the check below passes only if OpenPath
        // wrote the flag, which it must do on a failed open too.
        bool existed = !row.alreadyExisted;
        EXPECT_EQ(machine->OpenPath(row.path, kGenericRead, kShareRead, row.disposition, &handle, &existed), row.result)
            << row.path;
        EXPECT_EQ(existed, row.alreadyExisted) << row.path;
        // The handle is nonzero exactly when the open succeeded, so zero can stand for no handle.
        EXPECT_EQ(handle != 0, row.result.Ok()) << row.path;
        if (handle != 0) {
            EXPECT_EQ(machine->ClosePath(handle), status::kOk);
        }
    }
    EXPECT_EQ(machine->OpenHandleCount(), 0u);

    // Refused opens are recorded as well, so the log has one entry per row, in row order. Index 14
    // is therefore the fifteenth row, the one that created E:\empty\$ZQTest.dat; a row added above
    // it shifts the index.
    std::vector<Request> opens = RequestsOf(*machine, Operation::Open);
    ASSERT_EQ(opens.size(), std::size(rows));
    EXPECT_EQ(opens[14].path, "E:\\empty\\$ZQTest.dat");
    EXPECT_EQ(opens[14].access, kGenericRead);
    EXPECT_EQ(opens[14].share, kShareRead);
    EXPECT_EQ(opens[14].disposition, kOpenAlways);
    EXPECT_EQ(opens[14].result, 0u);
}

// Follows one file from creation to removal. The handle's position, its access and whether it is
// still open decide the results.
TEST(Files, ReadWriteSizeAndRemove)
{
    auto machine = MachineFor(kFiles);
    ASSERT_TRUE(machine);
    Machine::Handle handle = 0;
    // kOpenAlways creates the file here, as kFiles does not list C:\test.dat. The last argument
    // may be null when the caller does not need to know whether the file existed.
    ASSERT_EQ(machine->OpenPath("C:\\test.dat", kGenericRead | kGenericWrite, 0, kOpenAlways, &handle, nullptr),
              status::kOk);
    const uint8_t pattern[5] = {0, 1, 2, 3, 4};
    uint32_t done = 0;
    EXPECT_EQ(machine->Write(handle, pattern, 5, &done), status::kOk);
    EXPECT_EQ(done, 5u);
    uint64_t size = 0;
    EXPECT_EQ(machine->FileSize(handle, &size), status::kOk);
    EXPECT_EQ(size, 5u);
    uint8_t buffer[8] = {};
    // The position is 5 after the write and the file is 5 bytes long, so the read succeeds with 0
    // bytes: the end of the file is not an error.
    EXPECT_EQ(machine->Read(handle, buffer, 8, &done), status::kOk);
    EXPECT_EQ(done, 0u) << "reading goes on where the write ended";
    EXPECT_EQ(machine->RemoveFile("C:\\test.dat"), status::kSharingViolation) << "still open";
    EXPECT_EQ(machine->ClosePath(handle), status::kOk);
    EXPECT_EQ(machine->ClosePath(handle), status::kInvalidHandle);

    // A new open starts at position 0, so a read of 8 bytes now returns the 5 that are stored.
    ASSERT_EQ(machine->OpenPath("C:\\test.dat", kGenericRead, 0, kOpenExisting, &handle, nullptr), status::kOk);
    EXPECT_EQ(machine->Read(handle, buffer, 8, &done), status::kOk);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), std::vector<uint8_t>(pattern, pattern + 5));
    EXPECT_EQ(machine->Write(handle, pattern, 5, &done), status::kAccessDenied) << "opened for reading";
    EXPECT_EQ(machine->ClosePath(handle), status::kOk);

    // Names match without regard to case and / counts as \, so this removes C:\test.dat. The two
    // calls after it tell a missing file from a missing folder.
    EXPECT_EQ(machine->RemoveFile("c:/TEST.DAT"), status::kOk);
    EXPECT_EQ(machine->RemoveFile("C:\\test.dat"), status::kFileNotFound);
    EXPECT_EQ(machine->RemoveFile("C:\\nowhere\\test.dat"), status::kPathNotFound);

    // Two writes are recorded: the one that stored 5 bytes and, after it, the one refused for lack
    // of write access.
    std::vector<Request> writes = RequestsOf(*machine, Operation::Write);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].path, "C:\\test.dat");
    EXPECT_EQ(writes[0].input, std::vector<uint8_t>(pattern, pattern + 5));
    EXPECT_EQ(writes[0].returned, 5u);
}

// C:\WINNT\System32 is not listed on its own; it exists because a file path in kFiles runs through
// it. That is why the missing DLL gives kFileNotFound there and kPathNotFound under C:\nowhere.
TEST(Files, FindFile)
{
    auto machine = MachineFor(kFiles);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->FindFile("C:\\WINNT\\SYSTEM32\\drivers\\AIC78XX.SYS"), status::kOk);
    EXPECT_EQ(machine->FindFile("C:\\WINNT\\system32\\AfaAppSe.dll"), status::kFileNotFound);
    EXPECT_EQ(machine->FindFile("C:\\nowhere\\AfaAppSe.dll"), status::kPathNotFound);
}

// Checks the three ways kFiles gives a file its content: hex digits, text, and a fileVersion
// around which the machine itself builds the bytes.
TEST(Files, ContentForms)
{
    auto machine = MachineFor(kFiles);
    ASSERT_TRUE(machine);
    std::vector<uint8_t> content;
    ASSERT_TRUE(machine->FileContent("C:\\x.bin", &content));
    EXPECT_EQ(content, (std::vector<uint8_t>{0, 1, 2}));
    ASSERT_TRUE(machine->FileContent("D:\\tools\\ZQExtDef.txt", &content));
    EXPECT_EQ(content, (std::vector<uint8_t>{'l', 'i', 'n', 'e', '\r', '\n'}));

    // The version text follows the wide key, its zero unit and two padding
    // bytes, as a version resource places a string value.
    ASSERT_TRUE(machine->FileContent("C:\\WINNT\\System32\\DRIVERS\\aic78xx.sys", &content));
    const std::string key = "FileVersion";
    std::vector<uint8_t> wide;
    // Widens each letter to two bytes, low byte first, as UTF-16 little-endian stores it: F
    // becomes 46 00.
    for (char c : key) wide.insert(wide.end(), {static_cast<uint8_t>(c), 0});
    auto at = std::search(content.begin(), content.end(), wide.begin(), wide.end());
    ASSERT_NE(at, content.end());
    // The key's 11 letters take 22 bytes; the zero unit and the padding add 4, so the value starts
    // 26 bytes after the match.
    size_t value = static_cast<size_t>(at - content.begin()) + 2 * key.size() + 4;
    const std::vector<uint8_t> expected = {'5', 0, '.', 0, '0', 0, '0', 0, '.', 0, '2', 0,
                                           '1', 0, '9', 0, '5', 0, '.', 0, '1', 0, 0,   0};
    // The expected text is 11 letters and a zero unit, 24 bytes. It must fit before iterators are
    // formed from it, as going past the end is undefined.
    ASSERT_LE(value + expected.size(), content.size());
    EXPECT_EQ(std::vector<uint8_t>(content.begin() + static_cast<long>(value),
                                   content.begin() + static_cast<long>(value + expected.size())),
              expected);
    // These two bytes are the key's zero unit, which shows that the name ends here and is not the
    // start of a longer one.
    EXPECT_EQ(content[value - 4], 0);
    EXPECT_EQ(content[value - 3], 0);
}

// Volumes for a file test: writable, write-protected, full, without a medium
// (removable and CD-ROM), and one that already holds the test file.
constexpr const char* kVolumes = R"({
  "volumes": [
    {"letter": "E", "type": "fixed"},
    {"letter": "F", "type": "fixed", "readOnly": true},
    {"letter": "G", "type": "fixed", "full": true},
    {"letter": "H", "type": "removable", "noMedium": true},
    {"letter": "I", "type": "cdrom", "noMedium": true},
    {"letter": "J", "type": "removable"}],
  "files": [
    {"path": "F:\\readme.txt", "text": "abc"},
    {"path": "G:\\log.txt", "text": "abc"},
    {"path": "J:\\$ZQTest.dat", "text": "left"}]
})";

// The test file on each volume: open-always with read and write access and no
// sharing; a new file is written 512 bytes, closed and removed, a file that
// was there is read 512 bytes and left.
TEST(Volumes, TheTestFileOnEachMedium)
{
    // One machine serves all the rows; they do not disturb each other because each has its own
    // drive letter.
    auto machine = MachineFor(kVolumes);
    ASSERT_TRUE(machine);
    // Where the open fails, existed, transfer, moved and remove are not looked at. The J: row does
    // not use remove either, as its file was there before.
    const struct Row {
        const char* path;
        Status open;
        bool existed;
        Status transfer; // the write, or the read of a file that was there
        uint32_t moved;  // bytes written or read
        Status remove;   // of a new file
        Status found;    // FindFile afterwards
    } rows[] = {
        {"E:\\$ZQTest.dat", status::kOk, false, status::kOk, 512, status::kOk, status::kFileNotFound},
        {"F:\\$ZQTest.dat", status::kWriteProtect, false, status::kOk, 0, status::kOk, status::kFileNotFound},
        {"G:\\$ZQTest.dat", status::kOk, false, status::kDiskFull, 0, status::kOk, status::kFileNotFound},
        {"H:\\$ZQTest.dat", status::kNotReady, false, status::kOk, 0, status::kOk, status::kNotReady},
        {"I:\\$ZQTest.dat", status::kNotReady, false, status::kOk, 0, status::kOk, status::kNotReady},
        {"J:\\$ZQTest.dat", status::kOk, true, status::kOk, 4, status::kOk, status::kOk},
    };
    const std::vector<uint8_t> pattern(512, 0xA5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Machine::Handle handle = 0;
        bool existed = !row.existed;
        ASSERT_EQ(machine->OpenPath(row.path, kGenericRead | kGenericWrite, 0, kOpenAlways, &handle, &existed),
                  row.open);
        if (row.open.Ok()) {
            EXPECT_EQ(existed, row.existed);
            std::vector<uint8_t> buffer(512, 0);
            // 99 is no row's result, so a 0 in done proves that the call set it, as on the full
            // volume G:.
            uint32_t done = 99;
            if (row.existed) {
                EXPECT_EQ(machine->Read(handle, buffer.data(), 512, &done), row.transfer);
            } else {
                EXPECT_EQ(machine->Write(handle, pattern.data(), 512, &done), row.transfer);
            }
            EXPECT_EQ(done, row.moved);
            std::vector<uint8_t> content;
            ASSERT_TRUE(machine->FileContent(row.path, &content)) << "the file is there while open";
            // On E: the file now has 512 bytes. On G: it was created but stays empty, since the
            // failed write stored nothing. The one on J: still has its 4.
            EXPECT_EQ(content.size(), row.moved);
            EXPECT_EQ(machine->ClosePath(handle), status::kOk);
            // Comes after the close, because removing an open file gives kSharingViolation.
            if (!row.existed) {
                EXPECT_EQ(machine->RemoveFile(row.path), row.remove);
            }
        } else {
            EXPECT_EQ(handle, 0u);
        }
        // On F: the refused open left no file behind, and on E: and G: the file is gone again.
        // Without a medium, on H: and I:, the search itself gives kNotReady.
        EXPECT_EQ(machine->FindFile(row.path), row.found);
    }
    // Opening with write access and kOpenAlways did not truncate the file.
    std::vector<uint8_t> content;
    ASSERT_TRUE(machine->FileContent("J:\\$ZQTest.dat", &content));
    EXPECT_EQ(content, (std::vector<uint8_t>{'l', 'e', 'f', 't'}));
    EXPECT_EQ(machine->OpenHandleCount(), 0u);
}

// Which calls a write-protected, full or missing medium refuses.
TEST(Volumes, WhatEachMediumRefuses)
{
    auto machine = MachineFor(kVolumes);
    ASSERT_TRUE(machine);
    // On F: the access decides: readme.txt opens for reading and is refused for writing. A missing
    // medium comes before the path: on H: even a path through a missing folder, with access 0,
    // gives kNotReady and not kPathNotFound.
    const struct Row {
        const char* path;
        uint32_t access;
        uint32_t disposition;
        Status open;
    } opens[] = {
        {"E:\\", kGenericRead, kOpenExisting, status::kAccessDenied}, // the root is a folder
        {"F:\\readme.txt", kGenericRead, kOpenExisting, status::kOk},
        {"F:\\readme.txt", kGenericWrite, kOpenExisting, status::kWriteProtect},
        {"F:\\new.txt", kGenericRead, kOpenAlways, status::kWriteProtect}, // creating is writing
        {"F:\\missing.txt", kGenericRead, kOpenExisting, status::kFileNotFound},
        {"H:\\readme.txt", kGenericRead, kOpenExisting, status::kNotReady},
        {"H:\\nowhere\\readme.txt", 0, kOpenExisting, status::kNotReady},
    };
    for (const Row& row : opens) {
        Machine::Handle handle = 0;
        EXPECT_EQ(machine->OpenPath(row.path, row.access, kShareRead, row.disposition, &handle, nullptr), row.open)
            << row.path << " " << row.access;
        if (handle != 0) {
            EXPECT_EQ(machine->ClosePath(handle), status::kOk);
        }
    }
    EXPECT_EQ(machine->FindFile("E:\\"), status::kOk) << "a volume's root exists";
    EXPECT_EQ(machine->FindFile("F:\\new.txt"), status::kFileNotFound) << "nothing was created";
    // Removing changes the volume, so write protection refuses it although the same file opened
    // for reading.
    EXPECT_EQ(machine->RemoveFile("F:\\readme.txt"), status::kWriteProtect);
    EXPECT_EQ(machine->RemoveFile("H:\\readme.txt"), status::kNotReady);

    Machine::Handle handle = 0;
    // An existing file on a full volume still opens for writing; it is storing a byte that fails.
    ASSERT_EQ(machine->OpenPath("G:\\log.txt", kGenericRead | kGenericWrite, 0, kOpenExisting, &handle, nullptr),
              status::kOk);
    const uint8_t byte = 'x';
    uint32_t done = 99;
    EXPECT_EQ(machine->Write(handle, &byte, 0, &done), status::kOk) << "nothing to write needs no room";
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(machine->Write(handle, &byte, 1, &done), status::kDiskFull);
    EXPECT_EQ(done, 0u);
    uint8_t buffer[8] = {};
    // Neither write moved the position, so the read starts at 0 and returns all 3 bytes, which the
    // failed write left as they were.
    EXPECT_EQ(machine->Read(handle, buffer, 8, &done), status::kOk);
    EXPECT_EQ(std::string(buffer, buffer + done), "abc");
    EXPECT_EQ(machine->ClosePath(handle), status::kOk);
    EXPECT_EQ(machine->RemoveFile("G:\\log.txt"), status::kOk) << "a full volume frees space";
}

} // namespace
} // namespace veldrane::sim
