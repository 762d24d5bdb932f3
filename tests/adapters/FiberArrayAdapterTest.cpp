// The fiber-channel array adapter over simulated arrays: where its requests
// go and what they carry, what it refuses without sending anything, and what
// the library lists behind an array.
#include "adapters/fiber/FiberArrayAdapter.h"

#include "api/Library.h"
#include "api/PublicNumber.h"
#include "common/Bytes.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"
#include "windows/Records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::CommandsSent;
using testing::ExpectRequests;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;
using testing::OpenAdapterQuietly;

constexpr uint32_t kPassThrough = 0x4D004;

// Loads the example machine for each test. ASSERT macros need a void function, so a failed load is
// only recorded here, with the loader's message, and the null pointer still goes back to the
// caller.
std::shared_ptr<sim::Machine> FiberExample()
{
    std::string error;
    auto machine = sim::Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/fiber.json", &error);
    EXPECT_TRUE(machine) << error;
    return machine;
}

// Cuts a fixed-size field at its first null. When the field has none, find returns npos and substr
// keeps all `size` characters, so a field filled to its end is never read past it.
std::string Text(const char* field, size_t size)
{
    std::string text(field, size);
    return text.substr(0, text.find('\0'));
}

TEST(FiberArrayAdapter, RequestsGoToTheArrayWithTheVendorCommand)
{
    auto machine = FiberExample();
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->InitiatorIdValue(), 7u);
    EXPECT_EQ(adapter->MaxTargets(), 16u);

    // Byte 4 asks for 24h = 36 bytes. That is the 36 added to 160 in the expected output size, and
    // the 24 that shows up in bytes 8 and 12 of the wrapped command.
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
    // Channel 1 and target 2 travel as the two halves of byte 3 in the vendor command, 12h. The
    // original operation code, also 12h here, sits in byte 2.
    ASSERT_EQ(adapter->CommandIn(1, 2, inquiry, 6), status::kOk);
    // The array's first host device is its address; the request names 10
    // bytes and carries the 16-byte vendor command.
    ExpectRequests(*machine, {
                                 {.operation = Operation::Open, .path = "\\\\.\\PhysicalDrive0"},
                                 {.operation = Operation::Control,
                                  .code = kPassThrough,
                                  .cdb = "21 00 12 12 00 00 00 00 24 00 00 00 24 00 00 00",
                                  .direction = sim::DataDirection::In,
                                  .inSize = 44,
                                  .outSize = 160 + 36},
                                 {.operation = Operation::Close},
                             });
    // Entry 1 of the log is the control between the open and the close. Its path and target stay 0
    // although the caller asked for 1:2, because the request is addressed to the array and the
    // member is named only inside the command.
    const auto block = LoadRecord<win::ScsiPassThrough>(machine->Log()[1].input.data());
    EXPECT_EQ(block.pathId, 0);
    EXPECT_EQ(block.targetId, 0);
    EXPECT_EQ(block.cdbLength, 10);
    // The product name of an INQUIRY reply is bytes 16 to 31, padded with spaces and not
    // terminated, so all 16 characters are compared.
    EXPECT_EQ(Text(reinterpret_cast<const char*>(adapter->GetBuffer(0)) + 16, 16), "ST318404LW      ");
}

TEST(FiberArrayAdapter, RefusalsSendNothing)
{
    auto machine = FiberExample();
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    // Channel and target share one byte of the vendor command, four bits each, which limits both
    // to 0 to 15. Target 16 on channel 0 would give 10h, the same as channel 1 target 0, and
    // channel 16 would shift out of the byte. The data row asks for 008001h = 32769 bytes, one
    // more than the 32768 that fit.
    struct Row {
        const char* what;
        const char* cdb;
        uint8_t channel, target;
        uint32_t status;
    } rows[] = {
        {"operation code without translation", "2C 00 00 00 00 00 00 00 01 00", 0, 0, ERROR_INVALID_PARAMETER},
        {"target 16 would be target 0 of the next channel", "00 00 00 00 00 00", 0, 16, ERROR_DIRECT_ACCESS_HANDLE},
        {"channel 16 would wrap", "00 00 00 00 00 00", 16, 0, ERROR_DIRECT_ACCESS_HANDLE},
        {"more than the data area", "3C 02 00 00 00 00 00 80 01 00", 0, 0, SCSI_ERR_DATA_TOO_LONG},
        {"no block", "", 0, 0, SCSI_ERR_BAD_ARGUMENT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts with an empty log, so the check at the end of the loop speaks for this
        // row alone and shows that not even an open was sent.
        machine->ClearLog();
        const std::vector<uint8_t> cdb = testing::BytesFromHex(row.cdb);
        EXPECT_EQ(
            PublicNumber(adapter->CommandIn(row.channel, row.target, cdb.data(), static_cast<uint32_t>(cdb.size()))),
            row.status);
        EXPECT_TRUE(machine->Log().empty());
    }
}

TEST(FiberArrayAdapter, PortWithoutHostDevices)
{
    // No host device: the port's own path, addressed by the caller's channel
    // and target. A port path that does not open answers 130.
    struct Row {
        const char* what;
        bool portPath;
        uint32_t status;
    } rows[] = {{"port path", true, 0}, {"port path missing", false, ERROR_DIRECT_ACCESS_HANDLE}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = MachineFor(std::string(R"({"ports": [{"driver": "vestak", "buses": [{}, {}],
            "controller": {"family": "fiber", "portPath": )") +
                                  (row.portPath ? "true" : "false") + R"(,
            "members": [{"channel": 1, "target": 3, "type": "disk"}]}}]})");
        auto library = LibraryOver(machine);
        static_cast<void>(library->Adapters().BuildAdapters());
        // Both rows must yield an adapter: a port path that cannot be opened shows up only when a
        // command is sent.
        Adapter* adapter = library->Adapters().FindAdapter(0, 0);
        ASSERT_NE(adapter, nullptr);
        // Drops what building the adapters logged, so entry 0 below is the open made for the
        // command.
        machine->ClearLog();
        const uint8_t ready[6] = {};
        EXPECT_EQ(PublicNumber(adapter->CommandIn(1, 3, ready, 6)), row.status);
        const std::vector<sim::Request> log = machine->Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].path, "\\\\.\\SCSI0:");
        if (row.portPath) {
            ASSERT_EQ(log.size(), 3u);
            // Byte 3 is 13h for channel 1, target 3. Unlike the case with a host device, the same
            // address is also set in the request block below.
            EXPECT_EQ(Hex(log[1].command), "21 00 00 13 00 00 00 00 00 00 00 00 00 00 00 00");
            const auto block = LoadRecord<win::ScsiPassThrough>(log[1].input.data());
            EXPECT_EQ(block.pathId, 1);   // the caller's channel
            EXPECT_EQ(block.targetId, 3); // and target
        } else {
            // The failed open is logged with its path, and neither a control nor a close follows
            // it.
            EXPECT_EQ(log.size(), 1u);
        }
    }
}

TEST(FiberArrayAdapter, HostErrorsPassUnchanged)
{
    // The host's 87 is the array's answer, not remapped as the plain SCSI
    // family does; a port beyond the port table does not open.
    auto machine = MachineFor(R"({"ports": [{"driver": "vestak", "buses": [{}],
        "controller": {"family": "fiber",
          "members": [{"channel": 0, "target": 1, "type": "disk", "faults": [{"hostError": 87}]}]}}]})");
    auto library = LibraryOver(machine);
    static_cast<void>(library->Adapters().BuildAdapters());
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    ASSERT_NE(adapter, nullptr);
    const uint8_t ready[6] = {};
    // The status is compared in its internal form, which keeps the host's invalid parameter
    // distinct from the refused pass-through that the generic adapter makes of the same error.
    EXPECT_EQ(adapter->CommandIn(0, 1, ready, 6), status::kInvalidParameter);
    // Built directly and not through the library's adapter list, since the machine has only port
    // 0.
    FiberArrayAdapter beyond(library->Context(), 5, 49152);
    EXPECT_EQ(beyond.Open(), status::kBadDevice);
}

TEST(FiberArrayAdapter, InventoryBehindTheArray)
{
    auto machine = FiberExample();
    auto library = LibraryOver(machine);
    AdapterInfo info{};
    ASSERT_EQ(PublicNumber(library->GetAdapterInfo(0, 2, &info)), 0u);
    // The braces copy the field into a temporary, so the macro's reference parameters bind to that
    // copy and not to the record's own field.
    EXPECT_EQ(uint32_t{info.adapterClass}, static_cast<uint32_t>(ADAPTER_CLASS_FIBER));
    EXPECT_STREQ(info.firmwareVersion, "3.12");
    EXPECT_EQ(uint32_t{info.memorySizeMB}, 128u);
    EXPECT_EQ(uint32_t{info.modelCode}, 2u);
    EXPECT_STREQ(info.adapterName, "Brantix MX");

    uint32_t adapters = 0, devices = 0;
    ASSERT_EQ(PublicNumber(library->CountAllUnits(&adapters, &devices)), 0u);
    EXPECT_EQ(devices, 6u); // the member disks on both channels
    DeviceRecord spare{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 1, 2, &spare)), 0u);
    EXPECT_EQ(std::string(spare.revision, 4), "B001");
    // FFFFh is the level of a disk that belongs to no logical drive. Target 0 on the same channel,
    // read next, is a member and reports level 5.
    EXPECT_EQ(uint32_t{spare.raidLevel}, 0xFFFFu);
    DeviceRecord member{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 1, 0, &member)), 0u);
    EXPECT_EQ(uint32_t{member.raidLevel}, 5u);
    EXPECT_EQ(uint32_t{member.memberState}, static_cast<uint32_t>(LOGICAL_DRIVE_ONLINE));

    uint32_t count = 0;
    ASSERT_EQ(PublicNumber(library->CountLogicalDrives(&count)), 0u);
    ASSERT_EQ(count, 2u);
    LogicalDriveInfo first{};
    ASSERT_EQ(PublicNumber(library->GetLogDriveInfo(0, &first)), 0u);
    EXPECT_EQ(uint32_t{first.raidLevel}, 5u);
    EXPECT_EQ(uint32_t{first.state}, static_cast<uint32_t>(LOGICAL_DRIVE_ONLINE));
    EXPECT_EQ(uint32_t{first.memberCount}, 3u);
    // RAID 5 gives one member's worth of space to parity, so three members of 71132960 blocks
    // leave two for data.
    EXPECT_EQ(uint32_t{first.sizeBlocks}, 2u * 71132960);
    uint32_t level = 0;
    EXPECT_EQ(PublicNumber(library->GetRaidLevel(0, 0, 2, &level)), 0u);
    EXPECT_EQ(level, 1u);
}

TEST(FiberArrayAdapter, FirmwareDownloadToTheSpare)
{
    auto machine = FiberExample();
    auto library = LibraryOver(machine);
    std::ifstream file(std::string(VELDRANE_EXAMPLES_DIR) + "/firmware/ST318404-B002.bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A file that did not open would leave the image empty, so this check also guards the
    // download. 40960 bytes are 32768 plus 8192, which makes two transfers.
    ASSERT_EQ(image.size(), 40960u);
    OpenAdapterQuietly(*library, *machine);
    ASSERT_EQ(PublicNumber(library->FirmwareDownload(0, 1, 2, image.data(), 40960, 0)), 0u);
    // Mode 7 with offsets (the drive's flags), each WRITE BUFFER wrapped for
    // member 1:2 with its length in bytes 12-15.
    EXPECT_EQ(CommandsSent(*machine, 0x21).size() > 2, true);
    std::vector<std::string> writes;
    for (const std::string& command : CommandsSent(*machine, 0x21)) {
        // The hex text uses three characters for each byte, two digits and a space, so byte 2, the
        // wrapped operation code, begins at character 6. The filter is needed because other
        // commands travel under 21h as well.
        if (command.substr(6, 2) == "3B") writes.push_back(command);
    }
    // The first write has offset 0 and length 8000h, the second offset 8000h (the 80 in byte 6)
    // and length 2000h. The length appears twice: high byte first in bytes 7 and 8, low byte first
    // from byte 12.
    EXPECT_EQ(writes, (std::vector<std::string>{"21 07 3B 12 00 00 00 80 00 00 00 00 00 80 00 00",
                                                "21 07 3B 12 00 00 80 20 00 00 00 00 00 20 00 00"}));
    std::vector<uint8_t> received;
    ASSERT_TRUE(machine->MemberImage(0, 1, 2, &received));
    EXPECT_TRUE(received == image);
    machine->AdvanceSeconds(31);
    DeviceRecord after{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 1, 2, &after)), 0u);
    EXPECT_EQ(std::string(after.revision, 4), "B002");
}

} // namespace
} // namespace veldrane
