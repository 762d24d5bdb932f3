// Firmware download: the WRITE BUFFER blocks each flag combination sends, the
// refusals that send none, and the wait while the drive resets into its new
// firmware, on the virtual clock.
#include "commands/FirmwareDownload.h"
#include "DriveFixture.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"
#include "support/ScriptedAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::CommandsSent;
using testing::LibraryOver;
using testing::MachineFor;
using testing::OpenAdapterQuietly;
using testing::RequestsOf;
using testing::RevisionImage;

constexpr uint8_t kWriteBuffer = 0x3B;
constexpr uint8_t kTestUnitReady = 0x00;

// A drive with revision key B002 (flags 010Dh in the built-in tables); the
// definitions file sets the flags each case needs.
std::string DriveMachine(const std::string& flags, const std::string& firmware, const std::string& faults = "[]")
{
    return R"({"files": [{"path": "C:\\ZQExtDef.txt", "text": "B002 )" + flags + R"(\r\n"}],
  "ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
    {"target": 2, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "B002",
     "inquiryLength": 36, "capacityBlocks": 100000, "faults": )" +
           faults + R"(, "firmware": )" + firmware + "}]}]}]}";
}

std::string RevisionOf(Library& library, uint32_t target)
{
    const uint8_t inquiry[] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36] = {};
    if (!library.IssueDeviceCmd(0, 0, target, inquiry, sizeof inquiry, data, sizeof data).Ok()) return "?";
    return std::string(reinterpret_cast<const char*>(data + 32), 4);
}

TEST(FirmwareDownload, ChunksByCapabilityFlags)
{
    struct Row {
        const char* what;
        const char* flags;
        uint32_t length;
        const char* firmware;
        uint32_t status;
        std::vector<std::string> writes;
        const char* revision;
    } rows[] = {
        {"offsets, mode 5",
         "0x0005",
         100000,
         R"({"imageBytes": 100000, "revisionOffset": 16})",
         0,
         {"3B 05 00 00 00 00 00 80 00 00", "3B 05 00 00 80 00 00 80 00 00", "3B 05 00 01 00 00 00 80 00 00",
          "3B 05 00 01 80 00 00 06 A0 00"},
         "C003"},
        {"buffer ids, mode 7",
         "0x000B",
         100000,
         R"({"imageBytes": 100000, "segments": "bufferId", "revisionOffset": 16})",
         0,
         {"3B 07 00 00 00 00 00 80 00 00", "3B 07 01 00 00 00 00 80 00 00", "3B 07 02 00 00 00 00 80 00 00",
          "3B 07 03 00 00 00 00 06 A0 00"},
         "C003"},
        {"ids and offsets",
         "0x0007",
         40000,
         R"({"imageBytes": 40000, "revisionOffset": 16})",
         0,
         {"3B 05 00 00 00 00 00 80 00 00", "3B 05 01 00 80 00 00 1C 40 00"},
         "C003"},
        {"whole image", "0x0001", 32768, R"({"revisionOffset": 16})", 0, {"3B 05 00 00 00 00 00 80 00 00"}, "C003"},
        {"whole image beyond the data area",
         "0x0001",
         32769,
         R"({"revisionOffset": 16})",
         SCSI_ERR_NO_CAPABILITY,
         {},
         "B002"},
        {"download not allowed", "0x0004", 1000, R"({"revisionOffset": 16})", SCSI_ERR_NO_CAPABILITY, {}, "B002"},
        {"empty image", "0x0001", 0, R"({"revisionOffset": 16})", 0, {}, "B002"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = MachineFor(DriveMachine(row.flags, row.firmware));
        ASSERT_TRUE(machine);
        auto library = LibraryOver(machine);
        const std::vector<uint8_t> image = RevisionImage(row.length);
        EXPECT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), row.length, 0)), row.status);
        EXPECT_EQ(CommandsSent(*machine, kWriteBuffer), row.writes);
        EXPECT_EQ(RevisionOf(*library, 2), row.revision);
        // What the drive assembled is the image, byte for byte.
        std::vector<uint8_t> assembled;
        const bool received = machine->AssembledImage(0, 0, 2, 0, &assembled);
        EXPECT_EQ(received, !row.writes.empty());
        if (received) {
            EXPECT_TRUE(assembled == image);
        }
    }
}

TEST(FirmwareDownload, FailureHalfWayLeavesTheOldFirmware)
{
    // The third of four chunks is refused once; the next download starts over.
    auto machine = MachineFor(DriveMachine("0x0005", R"({"imageBytes": 100000, "revisionOffset": 16})",
                                           R"([{"opcode": "0x3B", "after": 2, "times": 1,
                                                "sense": {"key": 4, "asc": 68}}])"));
    auto library = LibraryOver(machine);
    const std::vector<uint8_t> image = RevisionImage(100000);
    EXPECT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), 100000, 0)), 2u);
    EXPECT_EQ(CommandsSent(*machine, kWriteBuffer).size(), 3u);
    EXPECT_EQ(RevisionOf(*library, 2), "B002");
    std::vector<uint8_t> assembled;
    EXPECT_FALSE(machine->AssembledImage(0, 0, 2, 0, &assembled));
    // No wait for a reset that cannot come.
    EXPECT_TRUE(RequestsOf(*machine, Operation::Sleep).empty());

    machine->ClearLog();
    EXPECT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), 100000, 0)), 0u);
    EXPECT_EQ(CommandsSent(*machine, kWriteBuffer).size(), 4u);
    EXPECT_EQ(RevisionOf(*library, 2), "C003");
}

TEST(FirmwareDownload, ImageTheDriveDoesNotKnowIsRefused)
{
    // The drive takes only an image of 4096 bytes with another checksum.
    auto machine = MachineFor(
        DriveMachine("0x0001", R"({"images": [{"bytes": 4096, "crc32": "0x00000000", "revision": "D004"}]})"));
    auto library = LibraryOver(machine);
    const std::vector<uint8_t> image = RevisionImage(4096);
    EXPECT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), 4096, 0)), 2u);
    EXPECT_EQ(RevisionOf(*library, 2), "B002");
    std::vector<uint8_t> assembled;
    ASSERT_TRUE(machine->AssembledImage(0, 0, 2, 0, &assembled));
    EXPECT_TRUE(assembled == image);
}

TEST(FirmwareDownload, WholeSequenceAndItsWaits)
{
    // The drive takes 25 s to come back: the 10 s wait, then polls a second
    // apart until it answers at 25 s.
    auto machine = MachineFor(DriveMachine("0x0001", R"({"activationSeconds": 25, "revisionOffset": 16})"));
    auto library = LibraryOver(machine);
    const std::vector<uint8_t> image = RevisionImage(4096);
    OpenAdapterQuietly(*library, *machine);
    ASSERT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), 4096, 0)), 0u);

    std::vector<uint32_t> sleeps;
    for (const sim::Request& request : RequestsOf(*machine, Operation::Sleep)) sleeps.push_back(request.milliseconds);
    std::vector<uint32_t> expected(1, 10000);
    expected.insert(expected.end(), 15, 1000);
    EXPECT_EQ(sleeps, expected);

    // Probe, ready check, identification, the image, then a ready check
    // (repeated after CHECK CONDITION) at 10 s and at each poll up to 25 s.
    const std::vector<std::string> commands = CommandsSent(*machine);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "00 00 00 00 00 00");
    EXPECT_EQ(commands[1].substr(0, 2), "12");
    EXPECT_EQ(commands[2], "3B 05 00 00 00 00 00 10 00 00");
    EXPECT_EQ(CommandsSent(*machine, kTestUnitReady).size(), 1u + 15 * 2 + 1);
    // One handle on the drive for the whole sequence.
    EXPECT_EQ(testing::PathsOf(*machine, Operation::Open),
              (std::vector<std::string>{"\\\\.\\PhysicalDrive0", "ZQExtDef.txt"}));
    EXPECT_EQ(RevisionOf(*library, 2), "C003");
}

TEST(FirmwareDownload, DriveThatNeverComesBackGivesTheLastReadyStatus)
{
    auto machine = MachineFor(DriveMachine("0x0001", R"({"activationSeconds": 3600, "revisionOffset": 16})"));
    auto library = LibraryOver(machine);
    const std::vector<uint8_t> image = RevisionImage(512);
    OpenAdapterQuietly(*library, *machine);
    EXPECT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), 512, 0)), 2u); // CHECK CONDITION
    uint64_t slept = 0;
    for (const sim::Request& request : RequestsOf(*machine, Operation::Sleep)) slept += request.milliseconds;
    EXPECT_EQ(slept, 10000u + 120 * 1000);
    // The first check before the image, then 121 checks each sent twice.
    EXPECT_EQ(CommandsSent(*machine, kTestUnitReady).size(), 1u + 121 * 2);
}

TEST(FirmwareDownload, ResetStatusCountsOnlyWhereTheDriveMayReset)
{
    // 244 answered by the image's last command is the drive resetting into
    // its new firmware; answered by an earlier one it is a failure.
    struct Row {
        const char* what;
        uint32_t length;
        const char* firmware;
        uint32_t status;
    } rows[] = {
        {"last chunk", 32768, R"({"revisionOffset": 16})", 0},
        {"first of two chunks", 40000, R"({"imageBytes": 40000})", 244},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine =
            MachineFor(DriveMachine("0x0005", row.firmware, R"([{"opcode": "0x3B", "times": 1, "status": 244}])"));
        auto library = LibraryOver(machine);
        const std::vector<uint8_t> image = RevisionImage(row.length);
        EXPECT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), row.length, 0)), row.status);
    }
}

TEST(FirmwareDownload, BadRequestsSendNoWriteBuffer)
{
    auto machine = MachineFor(DriveMachine("0x0001", R"({"revisionOffset": 16})"));
    auto library = LibraryOver(machine);
    EXPECT_EQ(PublicNumber(library->FirmwareDownload(0, 0, 2, nullptr, 100, 0)), SCSI_ERR_BAD_ARGUMENT);
    EXPECT_EQ(PublicNumber(library->FirmwareDownload(9, 0, 2, nullptr, 0, 0)), ERROR_BAD_DEVICE);
    EXPECT_TRUE(CommandsSent(*machine, kWriteBuffer).empty());
}

// An adapter that takes command-out blocks and answers every one with GOOD.
class RecordingAdapter : public testing::ScriptedAdapter {
public:
    using ScriptedAdapter::ScriptedAdapter;
    Status CommandOut(uint8_t, uint8_t, const uint8_t* cdb, uint32_t cdbLength) override
    {
        writes.emplace_back(cdb, cdb + cdbLength);
        return status::kOk;
    }
    std::vector<std::vector<uint8_t>> writes;
};

TEST(FirmwareDownload, ChunkLimitsByAdapterClassAndFields)
{
    // Ports: 0 a Mylex controller, 1 an IDE channel, 2 a SCSI adapter.
    auto machine = MachineFor(R"({"ports": [{"driver": "dac960nt", "buses": [{}]}, {"driver": "atapi", "buses": [{}]},
        {"driver": "aic78xx", "buses": [{}]}],
        "files": [{"path": "C:\\ZQExtDef.txt", "text": "88?? 0x0003\r\n"}]})");
    auto library = LibraryOver(machine);
    // Vendor code 2 takes the first Seagate row (000Dh: download, offsets,
    // mode 7); vendor code 1 the first Quantum row, set to buffer ids.
    struct Row {
        const char* what;
        uint32_t port;
        uint32_t vendorCode;
        uint32_t length;
        uint32_t status;
        size_t writes;
        uint32_t lastLength;
    } rows[] = {
        {"Mylex: 2048-byte chunks", 0, 2, 5000, 0, 3, 904},
        {"IDE: never", 1, 2, 5000, SCSI_ERR_NO_CAPABILITY, 0, 0},
        {"256 buffer ids", 2, 1, 256 * 32768, 0, 256, 32768},
        {"257 buffer ids", 2, 1, 256 * 32768 + 1, SCSI_ERR_NO_CAPABILITY, 0, 0},
        {"last offset within 24 bits", 2, 2, 0x1000000, 0, 512, 32768},
        {"offset beyond 24 bits", 2, 2, 0x1000001, SCSI_ERR_NO_CAPABILITY, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingAdapter adapter(library->Context(), row.port, 49152);
        const std::vector<uint8_t> image(row.length, 0x5A);
        EXPECT_EQ(PublicNumber(DownloadImage(adapter, library->Capabilities(), 0, 0,
                                             DownloadRequest{image.data(), row.length, row.vendorCode})),
                  row.status);
        ASSERT_EQ(adapter.writes.size(), row.writes);
        if (row.writes == 0) continue;
        const std::vector<uint8_t>& last = adapter.writes.back();
        EXPECT_EQ((uint32_t{last[6]} << 16) | (last[7] << 8) | last[8], row.lastLength);
        if (row.port == 0) {
            // Mode 7 with running offsets 0, 2048, 4096.
            EXPECT_EQ(last[1], 7);
            EXPECT_EQ((uint32_t{last[3]} << 16) | (last[4] << 8) | last[5], 4096u);
        }
    }
}

TEST(FirmwareDownload, NoTransferBufferSendsNothing)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "buses": [{}]}]})");
    auto library = LibraryOver(machine);
    RecordingAdapter adapter(library->Context(), 0, 49152);
    library->Memory().RefuseAfter(0);
    const std::vector<uint8_t> image(5000, 0x5A);
    EXPECT_EQ(DownloadImage(adapter, library->Capabilities(), 0, 0, DownloadRequest{image.data(), 5000, 2}),
              status::kNotEnoughMemory);
    library->Memory().Unlimited();
    EXPECT_TRUE(adapter.writes.empty());
}

} // namespace
} // namespace veldrane
