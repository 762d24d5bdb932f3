// Disks behind a Mylex controller as the library's exports reach them: a
// firmware download in 2048-byte chunks, data beyond the 4096-byte data area,
// and the inventory with the plain logical drive of the controller, which
// names its own adapter.
#include "adapters/MylexRequests.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "support/Addresses.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::Addr;
using testing::AddressOf;
using testing::DataSent;
using testing::ExampleMachine;
using testing::Hex;
using testing::LibraryOver;
using testing::OpenAdapterQuietly;
using testing::RequestsOf;

constexpr uint32_t kMylex = 1; // the example's adapter of the controller

std::vector<uint8_t> ExampleImage()
{
    std::ifstream file(std::string(VELDRANE_EXAMPLES_DIR) + "/firmware/ST318404-B002.bin", std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(MylexDrive, FirmwareDownloadInChunksOf2048Bytes)
{
    auto machine = ExampleMachine("mylex.json");
    auto library = LibraryOver(machine);
    const std::vector<uint8_t> image = ExampleImage();
    ASSERT_EQ(image.size(), 40960u);
    OpenAdapterQuietly(*library, *machine, kMylex);
    ASSERT_EQ(PublicNumber(library->FirmwareDownload(kMylex, 1, 2, image.data(), 40960, 0)), 0u);

    // The drive's flags ask for mode 7 with offsets; each chunk is a direct
    // device request to channel 1 target 2 with its 2048 bytes behind it.
    std::vector<sim::Request> writes;
    for (const sim::Request& request : RequestsOf(*machine, Operation::Control)) {
        if (!request.command.empty() && request.command[0] == 0x3B) writes.push_back(request);
    }
    ASSERT_EQ(writes.size(), 20u);
    for (uint32_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        const uint32_t offset = i * 2048;
        const uint8_t cdb[10] = {0x3B,
                                 0x07,
                                 0,
                                 static_cast<uint8_t>(offset >> 16),
                                 static_cast<uint8_t>(offset >> 8),
                                 static_cast<uint8_t>(offset),
                                 0x00,
                                 0x08,
                                 0x00,
                                 0x00};
        EXPECT_EQ(Hex(writes[i].command), Hex(cdb, 10));
        EXPECT_EQ(Hex(writes[i].input.data() + 60, 4), "12 82 00 08");
        EXPECT_EQ(writes[i].inSize, 148u + 2048);
        const std::vector<uint8_t> chunk(image.begin() + offset, image.begin() + offset + 2048);
        EXPECT_TRUE(DataSent(writes[i]) == chunk);
    }
    std::vector<uint8_t> received;
    ASSERT_TRUE(machine->MemberImage(kMylex, 1, 2, &received));
    EXPECT_TRUE(received == image);

    machine->AdvanceSeconds(31);
    DeviceRecord after{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(kMylex, 1, 2, &after)), 0u);
    EXPECT_EQ(std::string(after.revision, 4), "B002");
}

TEST(MylexDrive, DataBeyondTheDataAreaIsNotSent)
{
    auto machine = ExampleMachine("mylex.json");
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine, kMylex);
    const std::vector<uint8_t> data(4097, 0x5A);
    const uint8_t writeBuffer[10] = {0x3B, 0x05, 0, 0, 0, 0, 0x00, 0x10, 0x01, 0};
    EXPECT_EQ(PublicNumber(library->SendDeviceData(kMylex, 1, 2, writeBuffer, 10, data.data(), 4097)),
              SCSI_ERR_DATA_TOO_LONG);
    std::vector<uint8_t> back(4608, 0);
    const uint8_t readNine[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 9, 0};
    EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(kMylex, 0, 0, readNine, 10, back.data(), 4608)),
              SCSI_ERR_DATA_TOO_LONG);
    EXPECT_TRUE(machine->Log().empty());
}

TEST(MylexDrive, InventoryAndTheControllersLogicalDrive)
{
    auto machine = ExampleMachine("mylex.json");
    auto library = LibraryOver(machine);
    AdapterInfo info{};
    ASSERT_EQ(PublicNumber(library->GetAdapterInfo(kMylex, 2, &info)), 0u);
    EXPECT_EQ(uint32_t{info.adapterClass}, static_cast<uint32_t>(ADAPTER_CLASS_MYLEX));
    EXPECT_EQ(uint32_t{info.busCount}, 2u);
    EXPECT_STREQ(info.driverName, "dac960nt");

    // The disk of the SCSI adapter and the three behind the controller.
    uint32_t adapters = 0, devices = 0;
    ASSERT_EQ(PublicNumber(library->CountAllUnits(&adapters, &devices)), 0u);
    EXPECT_EQ(adapters, 2u);
    EXPECT_EQ(devices, 4u);
    DeviceRecord scsiDisk{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 0, 0, &scsiDisk)), 0u);
    EXPECT_EQ(uint32_t{scsiDisk.raidLevel}, 0xFFFFu);

    // The controller's one logical drive names the controller's adapter, so
    // its member is 1:0:0 and never the SCSI adapter's disk 0:0:0.
    uint32_t count = 0;
    ASSERT_EQ(PublicNumber(library->CountLogicalDrives(&count)), 0u);
    ASSERT_EQ(count, 1u);
    LogicalDriveInfo drive{};
    ASSERT_EQ(PublicNumber(library->GetLogDriveInfo(0, &drive)), 0u);
    EXPECT_EQ(AddressOf(drive), Addr(kMylex, 0, 0));
    EXPECT_EQ(uint32_t{drive.raidLevel}, 0xFFFFu);
    EXPECT_EQ(uint32_t{drive.state}, static_cast<uint32_t>(LOGICAL_DRIVE_ONLINE));
    EXPECT_EQ(uint32_t{drive.sizeBlocks}, 0u);
    ASSERT_EQ(uint32_t{drive.memberCount}, 1u);
    EXPECT_EQ(drive.members[0], Addr(kMylex, 0, 0));
}

} // namespace
} // namespace veldrane
