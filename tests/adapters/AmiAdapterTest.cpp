// The AMI adapter over simulated controllers: the request block of each kind
// of command byte for byte, what it refuses without sending anything, how it
// reads the controller's answers (faults included), the port handle it keeps,
// and a firmware download to a disk behind the controller.
#include "adapters/ami/AmiAdapter.h"

#include "api/Library.h"
#include "api/PublicNumber.h"
#include "common/Bytes.h"
#include "common/Status.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/Refusals.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::BytesFromHex;
using testing::CommandsSent;
using testing::DataSent;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;
using testing::OpenAdapterQuietly;
using testing::PathsOf;
using testing::RequestsOf;

constexpr uint32_t kMiniport = 0x4D008;
// Header length 28, no signature, no time-out, return code 0: bytes 0-11 and
// 20-23 of every request (the control code and the length lie between).
constexpr const char* kSrbStart = "1C 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF";
constexpr const char* kSenseArea = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                   "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

std::shared_ptr<sim::Machine> AmiExample()
{
    std::string error;
    auto machine = sim::Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/ami.json", &error);
    EXPECT_TRUE(machine) << error;
    return machine;
}

// The first 96 bytes of a logged request with the data address (bytes 88-91)
// zeroed: it is looked at on its own.
std::string HeaderOf(const sim::Request& request)
{
    std::vector<uint8_t> header(request.input.begin(), request.input.begin() + 96);
    std::fill(header.begin() + 88, header.begin() + 92, 0);
    return Hex(header);
}

TEST(AmiAdapter, RequestBlocksOfEveryKindOfCommand)
{
    auto machine = AmiExample();
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->MaxTargets(), 16u);
    std::vector<uint8_t> image(512);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);

    const struct Case {
        const char* what;
        bool in;
        uint8_t channel, target;
        const char* cdb;
        uint32_t size; // bytes each way
        std::string request;
        uint32_t status;
        sim::DataDirection direction;
    } cases[] = {
        // In: control code 0, length 32836 (the data area and the 68 bytes of the
        // request), flags 08h, data length 36.
        {"INQUIRY in", true, 1, 3, "12 00 00 00 24 00", 32864,
         std::string(kSrbStart) + " 00 00 00 00 00 00 00 00 44 80 00 00 03 AA 00 00 00 00 00 00 08 00 01 03 00 00 " +
             "12 00 00 00 24 00 00 00 00 00 06 20 " + kSenseArea + " 00 00 00 00 00 00 24 00 00 00",
         0, sim::DataDirection::In},
        // FORMAT UNIT in: time-out class 3 (flags 0Bh); no data.
        {"FORMAT UNIT in", true, 0, 1, "04 00 00 00 00 00", 32864,
         std::string(kSrbStart) + " 00 00 00 00 00 00 00 00 44 80 00 00 03 AA 00 00 00 00 00 00 0B 00 00 01 00 00 " +
             "04 00 00 00 00 00 00 00 00 00 06 20 " + kSenseArea + " 00 00 00 00 00 00 00 00 00 00",
         0, sim::DataDirection::None},
        // Out: control code 1, length 68 + the data; FORMAT UNIT out keeps flags 08h.
        {"FORMAT UNIT out", false, 0, 2, "04 00 00 00 00 00", 96,
         std::string(kSrbStart) + " 01 00 00 00 00 00 00 00 44 00 00 00 03 AA 00 00 00 00 00 00 08 00 00 02 00 00 " +
             "04 00 00 00 00 00 00 00 00 00 06 20 " + kSenseArea + " 00 00 00 00 00 00 00 00 00 00",
         0, sim::DataDirection::None},
        // WRITE BUFFER out (mode 7, 512 bytes at offset 0): time-out class 2 (0Ah),
        // length 580.
        {"WRITE BUFFER out", false, 1, 3, "3B 07 00 00 00 00 00 02 00 00", 608,
         std::string(kSrbStart) + " 01 00 00 00 00 00 00 00 44 02 00 00 03 AA 00 00 00 00 00 00 0A 00 01 03 00 00 " +
             "3B 07 00 00 00 00 00 02 00 00 0A 20 " + kSenseArea + " 00 00 00 00 00 00 00 02 00 00",
         0, sim::DataDirection::Out},
        // WRITE BUFFER in keeps flags 08h.
        {"WRITE BUFFER in", true, 1, 3, "3B 07 00 00 00 00 00 00 00 00", 32864,
         std::string(kSrbStart) + " 00 00 00 00 00 00 00 00 44 80 00 00 03 AA 00 00 00 00 00 00 08 00 01 03 00 00 " +
             "3B 07 00 00 00 00 00 00 00 00 0A 20 " + kSenseArea + " 00 00 00 00 00 00 00 00 00 00",
         0, sim::DataDirection::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> cdb = BytesFromHex(c.cdb);
        if (!c.in) std::copy(image.begin(), image.end(), adapter->GetBuffer(0));
        machine->ClearLog();
        const Status result = c.in ? adapter->CommandIn(c.channel, c.target, cdb.data(), uint32_t(cdb.size()))
                                   : adapter->CommandOut(c.channel, c.target, cdb.data(), uint32_t(cdb.size()));
        EXPECT_EQ(PublicNumber(result), c.status);
        const std::vector<sim::Request> log = machine->Log();
        ASSERT_EQ(log.size(), 1u) << "the port stays open";
        EXPECT_EQ(log[0].path, "\\\\.\\SCSI0:");
        EXPECT_EQ(log[0].code, kMiniport);
        EXPECT_EQ(log[0].inSize, c.size);
        EXPECT_EQ(log[0].outSize, c.size);
        ASSERT_EQ(log[0].input.size(), c.size);
        EXPECT_EQ(HeaderOf(log[0]), Hex(BytesFromHex(c.request.c_str())));
        // The data address leads to the data area, through the host's mapping
        // where pointers are wider than 32 bits.
        EXPECT_EQ(machine->FromBusAddress(ReadLe32(&log[0].input[88])), adapter->GetBuffer(0));
        EXPECT_EQ(Hex(log[0].command), Hex(cdb));
        EXPECT_EQ(log[0].direction, c.direction);
        if (c.direction == sim::DataDirection::Out) {
            EXPECT_EQ(Hex(DataSent(log[0])), Hex(image));
        }
    }
    // What INQUIRY brought back is in the data area.
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
    ASSERT_EQ(adapter->CommandIn(1, 3, inquiry, 6), status::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(adapter->GetBuffer(0)) + 8, 26), "SEAGATE ST318404LW      B0");
}

TEST(AmiAdapter, RefusalsSendNothing)
{
    auto machine = AmiExample();
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    ASSERT_NE(adapter, nullptr);
    testing::ExpectRefusedUnsent(
        *adapter, *machine, 0, 0,
        {
            {"no block", "", SCSI_ERR_BAD_ARGUMENT},
            {"a block longer than the request's 10 bytes", "2A 00 00 00 00 00 00 00 01 00 00 00",
             SCSI_ERR_BAD_ARGUMENT},
            {"READ(10) of 65 blocks, beyond the data area", "28 00 00 00 00 00 00 00 41 00", SCSI_ERR_DATA_TOO_LONG},
            {"READ BUFFER of 32769 bytes", "3C 02 00 00 00 00 00 80 01 00", SCSI_ERR_DATA_TOO_LONG},
        });
    EXPECT_EQ(adapter->CommandIn(0, 0, nullptr, 6), status::kBadArgument);
}

// Port 0: a controller with one disk at channel 0 target 1 (1000 blocks) and
// the faults given.
std::string Controller(const std::string& faults)
{
    return R"({"ports": [{"driver": "mraid35x", "buses": [{}],
      "controller": {"family": "ami", "members": [{"channel": 0, "target": 1, "type": "disk",
        "capacityBlocks": 1000}], "faults": [)" +
           faults + "]}}]}";
}

TEST(AmiAdapter, AnswersOfTheController)
{
    // READ(6) of block 1000 of a disk of 1000 blocks: CHECK CONDITION, fixed
    // sense of ILLEGAL REQUEST, LOGICAL BLOCK ADDRESS OUT OF RANGE.
    const uint8_t pastTheEnd[6] = {0x08, 0x00, 0x03, 0xE8, 0x01, 0x00};
    struct Row {
        const char* what;
        const char* fault;
        uint8_t target;
        uint32_t status;
        int senseLength; // not looked at when -1
    } rows[] = {
        {"the disk's status and its 18 sense bytes", "", 1, 2, 18},
        {"no disk there (F0h)", "", 2, ERROR_DIRECT_ACCESS_HANDLE, 0},
        {"a sense length beyond the sense area", R"({"request": "passThrough", "senseLength": 200})", 1, 2, 32},
        {"the status left unwritten", R"({"request": "passThrough", "statusUnwritten": true})", 1, 0xAA, -1},
        {"20 bytes back: no status among them", R"({"request": "passThrough", "replyBytes": 20})", 1, 0xAA, 0},
        {"60 bytes back: 6 of the sense", R"({"request": "passThrough", "replyBytes": 60})", 1, 2, 6},
        {"the controller's own status", R"({"request": "passThrough", "status": 8})", 1, 8, 0},
        {"a host error", R"({"request": "passThrough", "hostError": 31})", 1, 31, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = MachineFor(Controller(row.fault));
        auto library = LibraryOver(machine);
        OpenAdapterQuietly(*library, *machine);
        Adapter* adapter = library->Adapters().FindAdapter(0, 0);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(PublicNumber(adapter->CommandIn(0, row.target, pastTheEnd, 6)), row.status);
        uint8_t* sense = nullptr;
        uint32_t length = 99;
        ASSERT_TRUE(adapter->GetControllerData(&sense, &length));
        EXPECT_EQ(sense, adapter->GetBuffer(0) - 96 + 54);
        if (row.senseLength >= 0) {
            EXPECT_EQ(length, uint32_t(row.senseLength));
        }
        if (row.senseLength == 18 || row.senseLength == 32) {
            EXPECT_EQ(Hex(sense, 14), "70 00 05 00 00 00 00 0A 00 00 00 00 21 00");
        }
    }
}

TEST(AmiAdapter, PortHandleIsOpenedOnceClosedAndOpenedAgain)
{
    auto machine = AmiExample();
    auto library = LibraryOver(machine);
    ASSERT_EQ(library->Adapters().BuildAdapters(), status::kOk);
    ASSERT_NE(library->Adapters().FindAdapter(0, 0), nullptr);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    EXPECT_EQ(PathsOf(*machine, Operation::Open), std::vector<std::string>{"\\\\.\\SCSI0:"});
    EXPECT_TRUE(RequestsOf(*machine, Operation::Close).empty());
    // The bus scan went through the open port: 16 targets on each of 2 buses.
    EXPECT_EQ(CommandsSent(*machine, 0x12).size(), 32u);

    machine->ClearLog();
    EXPECT_EQ(PublicNumber(library->CloseAdapter(0)), 0u);
    EXPECT_EQ(RequestsOf(*machine, Operation::Close).size(), 1u);
    const uint8_t ready[6] = {};
    EXPECT_EQ(adapter->CommandIn(0, 0, ready, 6), status::kDevNotExist) << "closed";
    // The next export opens it again.
    machine->ClearLog();
    EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(0, 0, 0, ready, 6, nullptr, 0)), 0u);
    EXPECT_EQ(PathsOf(*machine, Operation::Open), std::vector<std::string>{"\\\\.\\SCSI0:"});
    EXPECT_EQ(CommandsSent(*machine, 0x00).size(), 1u);
}

TEST(AmiAdapter, AFailingOpenLeavesThePortClosed)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "mraid35x", "buses": [{}],
        "controller": {"family": "ami", "portPath": false}}]})");
    auto library = LibraryOver(machine);
    AmiAdapter adapter(library->Context(), 0, 49152);
    EXPECT_EQ(adapter.Open(), status::kFileNotFound);
    EXPECT_EQ(adapter.Open(), status::kFileNotFound) << "tried again";
    machine->ClearLog();
    const uint8_t ready[6] = {};
    EXPECT_EQ(adapter.CommandIn(0, 0, ready, 6), status::kDevNotExist);
    EXPECT_TRUE(machine->Log().empty());
}

TEST(AmiAdapter, FirmwareDownloadToADiskBehindTheController)
{
    auto machine = AmiExample();
    auto library = LibraryOver(machine);
    std::ifstream file(std::string(VELDRANE_EXAMPLES_DIR) + "/firmware/ST318404-B002.bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(image.size(), 40960u);
    OpenAdapterQuietly(*library, *machine);
    ASSERT_EQ(PublicNumber(library->FirmwareDownload(0, 1, 3, image.data(), 40960, 0)), 0u);
    // Mode 7 with offsets: 32768 bytes at 0, 8192 at 32768, each out with
    // time-out class 2 and its data behind the request.
    std::vector<sim::Request> writes;
    for (const sim::Request& request : RequestsOf(*machine, Operation::Control)) {
        if (!request.command.empty() && request.command[0] == 0x3B) writes.push_back(request);
    }
    ASSERT_EQ(writes.size(), 2u);
    const struct {
        const char* cdb;
        uint32_t offset, length;
    } chunks[] = {{"3B 07 00 00 00 00 00 80 00 00", 0, 32768}, {"3B 07 00 00 80 00 00 20 00 00", 32768, 8192}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Hex(writes[i].command), chunks[i].cdb);
        EXPECT_EQ(writes[i].inSize, chunks[i].length + 96);
        EXPECT_EQ(ReadLe32(&writes[i].input[16]), 1u);
        EXPECT_EQ(writes[i].input[36], 0x0A);
        EXPECT_EQ(writes[i].input[38], 1);
        EXPECT_EQ(writes[i].input[39], 3);
        const auto start = image.begin() + chunks[i].offset;
        EXPECT_TRUE(DataSent(writes[i]) == std::vector<uint8_t>(start, start + chunks[i].length));
    }
    std::vector<uint8_t> received;
    ASSERT_TRUE(machine->MemberImage(0, 1, 3, &received));
    EXPECT_TRUE(received == image);
    machine->AdvanceSeconds(31);
    DeviceRecord after{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 1, 3, &after)), 0u);
    EXPECT_EQ(std::string(after.revision, 4), "B002");
}

} // namespace
} // namespace veldrane
