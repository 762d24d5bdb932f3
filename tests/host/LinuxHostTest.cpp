// The Linux host over a fake sysfs tree and a scripted generic driver: the
// registry, inquiry cache, disks and pass-through it answers, and what reached
// the driver.
#include "api/PublicNumber.h"
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSysfs.h"
#include "api/Library.h"
#include "common/Bytes.h"
#include "common/Status.h"
#include "host/linux/LinuxHost.h"
#include "veldrane.h"
#include "windows/ControlCodes.h"
#include "windows/Records.h"

namespace veldrane::testing {
namespace {

using linux_host::SgDirection;

// Access with both bits set, as a caller needs for passing commands. Opening a disk this way also
// opens its generic node, so node errors show up at OpenPath. Tests that only query pass 0 instead
// and reach no node.
constexpr uint32_t kReadWrite = kGenericRead | kGenericWrite;

// Two hosts with a gap between their numbers and one host without devices:
//   host0 ahci (no devices), host2 scsi_debug (this_id 7), host5 virtio_scsi.
class LinuxHostTest : public ::testing::Test {
protected:
    // Node names run against address order here: 5:0:0:0 owns sda and sg0 but comes last by
    // address. A host that numbered disks by node name would make it PhysicalDrive0 and fail the
    // tests below. The host numbers 0, 2, 5 and 7 close up to ports 0, 1, 2 and 3.
    void SetUp() override
    {
        sysfs_.AddHost(0, "ahci");
        sysfs_.AddHost(2, "scsi_debug", "7");
        sysfs_.AddHost(5, "virtio_scsi", "-1");
        // The fields are address, inquiry bytes, whether a driver is bound, generic node, block
        // node and size in 512-byte sectors. This device has 96 inquiry bytes while the next has
        // 36, so a reader of the inquiry cache must follow the offsets and cannot step by a fixed
        // size.
        sysfs_.AddDevice({"2:0:0:0", DiskInquiry("Linux", "scsi_debug", "0191", 96), true, "sg1", "sdb", "16384"});
        sysfs_.AddDevice({"2:0:1:0", DiskInquiry("SEAGATE", "ST318404LW", "B001"), true, "sg2", "sdc", "35566480"});
        // With no driver bound and no block node, this unit appears in the inquiry cache as
        // unclaimed but takes no PhysicalDrive number. Being on channel 1, it is also what gives
        // port 1 its second bus.
        sysfs_.AddDevice({"2:1:3:0", DiskInquiry("TAPEVEND", "SOME TAPE", "0001"), false, "sg3", "", ""});
        sysfs_.AddDevice({"5:0:0:0", DiskInquiry("QEMU", "QEMU HARDDISK", "2.5+"), true, "sg0", "sda", "2097152"});
        sysfs_.AddModuleVersion("scsi_debug", "0191");
        // Names that are not the kernel's forms are passed over.
        sysfs_.AddHost(7, "");
        // The entries break the forms in different ways: hostX has no number, target2:0:0 is not a
        // four-part address, and 2:0:a:0 has a letter where a number belongs. Taking one of the
        // latter two for a unit would spoil the count of two units expected on bus 0 of port 1.
        sysfs_.Write("sys/class/scsi_host/hostX/proc_name", "bogus\n");
        sysfs_.Write("sys/bus/scsi/devices/target2:0:0/uevent", "");
        sysfs_.Write("sys/bus/scsi/devices/2:0:a:0/inquiry", "x");
    }

    // Tests extend the tree and script the driver before they call this, because the host answers
    // from what it read out of sysfs. The release string given here is what a driver without a
    // module version reports.
    std::shared_ptr<LinuxHost> MakeHost()
    {
        return std::make_shared<LinuxHost>(LinuxHostRoots{sysfs_.SysfsRoot(), sysfs_.DeviceRoot(), "6.1.0-test"}, sg_);
    }
    // Gives the full path of a node, which is the key for scripting the driver and also the form
    // in which Sent and Opened report it.
    std::string Node(const std::string& name) const { return sysfs_.DeviceRoot() + "/" + name; }

    FakeSysfs sysfs_;
    // Shared with the host made by MakeHost, so a test can still ask what was opened and sent
    // after the host has used it.
    std::shared_ptr<ScriptedSg> sg_ = std::make_shared<ScriptedSg>();
};

// Opens the key, reads one value as text and closes the key again. The result holds the status of
// the step that decided the outcome, the open or the query, and the text is empty on failure, so
// callers that care must check both.
std::string TextValue(Host& host, const std::string& key, const char* name, Status* result)
{
    RegistryKey opened = 0;
    *result = host.RegistryOpenKey(0, key.c_str(), &opened);
    if (!result->Ok()) return {};
    // The size goes in as the room and comes back as the length of the value. Reading stops at a
    // null or at that length, whichever is first, so a value stored with or without its terminator
    // gives the same string.
    char data[128] = {};
    uint32_t size = sizeof data;
    *result = host.RegistryQueryValue(opened, name, data, &size);
    EXPECT_EQ(host.RegistryCloseKey(opened), status::kOk);
    return result->Ok() ? std::string(data, strnlen(data, size)) : std::string();
}

// Collects subkey names in the host's own order, which the port test compares as it stands. A key
// that does not open gives an empty list, just like a key without subkeys.
std::vector<std::string> Subkeys(Host& host, const std::string& key)
{
    std::vector<std::string> names;
    RegistryKey opened = 0;
    if (!host.RegistryOpenKey(0, key.c_str(), &opened).Ok()) return names;
    // There is no upper bound on the index: the loop relies on the host failing once the index
    // passes the last subkey, and takes whatever error comes as the end.
    for (uint32_t index = 0;; ++index) {
        char name[64];
        uint32_t size = sizeof name;
        if (!host.RegistryEnumKey(opened, index, name, &size).Ok()) break;
        // The returned size is used as the exact name length. If the host counted the terminating
        // null too, the string would be one character longer and no longer equal "Scsi Bus 0".
        names.emplace_back(name, size);
    }
    EXPECT_EQ(host.RegistryCloseKey(opened), status::kOk);
    return names;
}

TEST_F(LinuxHostTest, PortsAreTheHostsInNumberOrderWithTheirDriversBusesAndIds)
{
    auto host = MakeHost();
    const std::string map = "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port ";
    struct Row {
        uint32_t port;
        const char* driver;
        std::vector<std::string> buses;
        std::vector<std::string> ids;
    };
    // A host without devices still has bus 0, and scsi_debug has two buses because one of its
    // units sits on channel 1. The this_id of -1 on virtio_scsi is not a usable id, and the port
    // answers with 7 for it.
    const Row rows[] = {
        {0, "ahci", {"Scsi Bus 0"}, {"Initiator ID 7"}},
        {1, "scsi_debug", {"Scsi Bus 0", "Scsi Bus 1"}, {"Initiator ID 7"}},
        {2, "virtio_scsi", {"Scsi Bus 0"}, {"Initiator ID 7"}},
    };
    for (const Row& row : rows) {
        const std::string key = map + std::to_string(row.port);
        Status result;
        EXPECT_EQ(TextValue(*host, key, "Driver", &result), row.driver) << key;
        EXPECT_EQ(result, status::kOk);
        EXPECT_EQ(Subkeys(*host, key), row.buses) << key;
        EXPECT_EQ(Subkeys(*host, key + "\\Scsi Bus 0"), row.ids) << key;
    }
    // host7 has no proc_name: its port key has no driver, which ends the
    // library's port list there; nothing follows it.
    Status result;
    // The hosts in number order are 0, 2, 5 and 7, so host7 is port 3. Only the status matters
    // here, and the returned text is dropped.
    TextValue(*host, map + "3", "Driver", &result);
    EXPECT_EQ(result, status::kFileNotFound);
    RegistryKey key = 0;
    EXPECT_EQ(host->RegistryOpenKey(0, (map + "4").c_str(), &key), status::kFileNotFound);

    // Through the library: three adapters of the SCSI class.
    Library library(host);
    const char* drivers[] = {"ahci", "scsi_debug", "virtio_scsi"};
    const uint32_t busCounts[] = {1, 2, 1};
    for (uint32_t n = 0; n < 3; ++n) {
        AdapterInfo info{};
        ASSERT_EQ(PublicNumber(library.GetAdapterInfo(n, 1, &info)), 0u) << n;
        // The braces make a temporary integer, so the macro binds its reference to that copy and
        // not to the record's field.
        EXPECT_EQ(uint32_t{info.adapterClass}, 4u);
        EXPECT_STREQ(info.driverName, drivers[n]);
        EXPECT_EQ(uint32_t{info.busCount}, busCounts[n]);
    }
    AdapterInfo info{};
    // Port 4 has no registry key at all, and the port list has already ended before it. The test
    // asks for a failure without fixing which number it is.
    EXPECT_NE(PublicNumber(library.GetAdapterInfo(4, 1, &info)), 0u);
}

TEST_F(LinuxHostTest, HostWithoutThisIdTakesAnIdNoneOfItsDevicesHas)
{
    // Ports: host0 ahci, host2 scsi_debug (this_id 7), host3 with no this_id
    // and devices at targets 7 and 15, host4 (this_id 3), host5 (this_id -1).
    sysfs_.AddHost(3, "mpt3sas", "");
    // Both units have a driver but no nodes and no size, since only their target numbers matter:
    // they occupy ids 7 and 15 on host3.
    for (const char* name : {"3:0:7:0", "3:0:15:0"})
        sysfs_.AddDevice({name, DiskInquiry("A", "B", "C"), true, "", "", ""});
    sysfs_.AddHost(4, "megaraid_sas", "3");
    auto host = MakeHost();
    Library library(host);
    // Adding host3 and host4 moves virtio_scsi from port 2 to port 4. For host3 the usual 7 is
    // taken by a device and so is 15, which leaves 14 as the highest free id of a 16-id bus. Host4
    // keeps the 3 it states.
    const uint32_t expected[] = {7, 7, 14, 3, 7};
    for (uint32_t port = 0; port < 5; ++port) {
        AdapterInfo info{};
        ASSERT_EQ(PublicNumber(library.GetAdapterInfo(port, 1, &info)), 0u) << port;
        EXPECT_EQ(uint32_t{info.initiatorId}, expected[port]) << port;
    }
}

// Port 1 is scsi_debug, whose module states 0191. Port 0 is ahci, for which no module version was
// written, so the release handed to the host stands in for it.
TEST_F(LinuxHostTest, DriverVersionIsTheModulesElseTheKernelRelease)
{
    auto host = MakeHost();
    Library library(host);
    AdapterInfo info{};
    ASSERT_EQ(PublicNumber(library.GetAdapterInfo(1, 1, &info)), 0u);
    EXPECT_STREQ(info.driverVersion, "0191");
    ASSERT_EQ(PublicNumber(library.GetAdapterInfo(0, 1, &info)), 0u);
    EXPECT_STREQ(info.driverVersion, "6.1.0-test");
}

TEST_F(LinuxHostTest, InquiryCacheHoldsEachBusWithTheSysfsInquiryData)
{
    auto host = MakeHost();
    HostHandle port = 0;
    // Access 0 is enough to read the inquiry cache, since the data come from sysfs and no command
    // is sent. SCSI1: is port 1, which is host2 and not host1.
    ASSERT_EQ(host->OpenPath("\\\\.\\SCSI1:", 0, 3, kOpenExisting, &port, nullptr), status::kOk);
    std::vector<uint8_t> reply(4096);
    uint32_t returned = 0;
    ASSERT_EQ(host->Control(port, win::kIoctlScsiGetInquiryData, nullptr, 0, reply.data(),
                            static_cast<uint32_t>(reply.size()), &returned),
              status::kOk);
    // The reply starts with 4 bytes whose first is the bus count, followed by one 8-byte record
    // per bus. Two buses therefore need 4 + 2 * 8 = 20 bytes before the first unit, and the fixed
    // positions 4 and 12 below depend on it.
    ASSERT_GE(returned, 20u);
    EXPECT_EQ(reply[0], 2u) << "two buses";
    const auto bus0 = LoadRecord<win::ScsiBusData>(&reply[4]);
    const auto bus1 = LoadRecord<win::ScsiBusData>(&reply[12]);
    EXPECT_EQ(bus0.numberOfLogicalUnits, 2u);
    EXPECT_EQ(bus0.initiatorBusId, 7u);
    EXPECT_EQ(bus1.numberOfLogicalUnits, 1u);
    // Bus 0: target 0 (96 bytes), then target 1 (36 bytes).
    const auto first = LoadRecord<win::ScsiInquiryDataHeader>(&reply[bus0.inquiryDataOffset]);
    EXPECT_EQ(first.targetId, 0u);
    EXPECT_EQ(first.deviceClaimed, 1u);
    EXPECT_EQ(first.inquiryDataLength, 96u);
    // The unit's header takes 12 bytes and the inquiry data follow it. Vendor and product start at
    // byte 8 of the inquiry data and fill 8 + 16 = 24 characters, padded with blanks.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[bus0.inquiryDataOffset + 12 + 8]), 24),
              "Linux   scsi_debug      ");
    // Units of one bus form a chain, and each link is an offset from the start of the reply, not
    // from the current unit.
    const auto second = LoadRecord<win::ScsiInquiryDataHeader>(&reply[first.nextInquiryDataOffset]);
    EXPECT_EQ(second.targetId, 1u);
    EXPECT_EQ(second.inquiryDataLength, 36u);
    // The second bus has a chain of its own, reached through its own offset. Path 1 and target 3
    // come from the address 2:1:3:0.
    const auto tape = LoadRecord<win::ScsiInquiryDataHeader>(&reply[bus1.inquiryDataOffset]);
    EXPECT_EQ(tape.pathId, 1u);
    EXPECT_EQ(tape.targetId, 3u);
    EXPECT_EQ(tape.deviceClaimed, 0u) << "no driver bound";
    // Too small a buffer gets nothing.
    EXPECT_EQ(host->Control(port, win::kIoctlScsiGetInquiryData, nullptr, 0, reply.data(), 16, &returned),
              status::kInsufficientBuffer);
    EXPECT_EQ(host->ClosePath(port), status::kOk);
}

TEST_F(LinuxHostTest, InquiryDataAreCachedAsFarAsSysfsGaveThem)
{
    // 20 bytes that announce 96, and 300 bytes where a device can give at most
    // 5 + 255: the cache holds what was read, never more than 260 bytes.
    std::vector<uint8_t> cut = DiskInquiry("CUT", "SHORT", "0001", 96);
    cut.resize(20);
    // Byte 4 of real inquiry data is the additional length. Here it is 0x41, which would announce
    // 5 + 65 = 70 bytes, yet 260 are expected below, so the cached length follows the bytes read
    // and not the announcement.
    std::vector<uint8_t> overlong(300, 0x41);
    // Host1 comes between host0 and host2, so it becomes port 1 and pushes scsi_debug to port 2.
    sysfs_.AddHost(1, "aic78xx", "7");
    sysfs_.AddDevice({"1:0:0:0", cut, true, "", "", ""});
    sysfs_.AddDevice({"1:0:1:0", overlong, true, "", "", ""});
    auto host = MakeHost();
    HostHandle port = 0;
    ASSERT_EQ(host->OpenPath("\\\\.\\SCSI1:", 0, 3, kOpenExisting, &port, nullptr), status::kOk);
    std::vector<uint8_t> reply(4096);
    uint32_t returned = 0;
    ASSERT_EQ(host->Control(port, win::kIoctlScsiGetInquiryData, nullptr, 0, reply.data(),
                            static_cast<uint32_t>(reply.size()), &returned),
              status::kOk);
    const auto bus = LoadRecord<win::ScsiBusData>(&reply[4]);
    ASSERT_EQ(bus.numberOfLogicalUnits, 2u);
    const auto first = LoadRecord<win::ScsiInquiryDataHeader>(&reply[bus.inquiryDataOffset]);
    EXPECT_EQ(first.inquiryDataLength, 20u);
    // The range covers the 20 bytes right after the 12-byte header, from 12 to 32.
    EXPECT_EQ(std::vector<uint8_t>(&reply[bus.inquiryDataOffset + 12], &reply[bus.inquiryDataOffset + 32]), cut);
    const auto second = LoadRecord<win::ScsiInquiryDataHeader>(&reply[first.nextInquiryDataOffset]);
    EXPECT_EQ(second.inquiryDataLength, 260u);
    // The reply ends exactly after the last unit's data, with no padding: the offset of the second
    // header, its 12 bytes, and 260 bytes of data.
    EXPECT_EQ(returned, first.nextInquiryDataOffset + 12u + 260u);
    EXPECT_EQ(host->ClosePath(port), status::kOk);
}

// Numbers go to units with a block node, sorted by host, channel and target: 2:0:0:0, 2:0:1:0,
// then 5:0:0:0. The tape at 2:1:3:0 lies between them by address but takes no number.
TEST_F(LinuxHostTest, PhysicalDrivesAreTheBlockDevicesInAddressOrder)
{
    auto host = MakeHost();
    struct Row {
        const char* path;
        uint8_t port, path_, target;
        uint64_t cylinders;
    };
    // 16384 sectors: 1 cylinder of 255 x 63; 35566480: 2213; 2097152: 130.
    const Row rows[] = {
        {"\\\\.\\PhysicalDrive0", 1, 0, 0, 1},
        {"\\\\.\\PhysicalDrive1", 1, 0, 1, 2213},
        {"\\\\.\\PhysicalDrive2", 2, 0, 0, 130},
    };
    for (const Row& row : rows) {
        HostHandle disk = 0;
        ASSERT_EQ(host->OpenPath(row.path, 0, 3, kOpenExisting, &disk, nullptr), status::kOk) << row.path;
        uint8_t address[8] = {};
        uint32_t returned = 0;
        ASSERT_EQ(host->Control(disk, win::kIoctlScsiGetAddress, nullptr, 0, address, 8, &returned), status::kOk);
        EXPECT_EQ(returned, 8u);
        // The address record is its own length of 8 in four little-endian bytes, then port, path,
        // target and unit. The port is the closed-up number, so disks on host2 report 1 and the
        // disk on host5 reports 2.
        const uint8_t expected[8] = {8, 0, 0, 0, row.port, row.path_, row.target, 0};
        EXPECT_EQ(std::vector<uint8_t>(address, address + 8), std::vector<uint8_t>(expected, expected + 8));
        uint8_t geometry[24] = {};
        ASSERT_EQ(host->Control(disk, win::kIoctlDiskGetDriveGeometry, nullptr, 0, geometry, 24, &returned),
                  status::kOk);
        const auto g = LoadRecord<win::DiskGeometry>(geometry);
        // A cylinder is 255 * 63 = 16065 sectors and only whole ones count. For example 35566480 /
        // 16065 is about 2213.9, which gives 2213, and the rest of the disk does not show in this
        // figure.
        EXPECT_EQ(g.cylinders, row.cylinders) << row.path;
        EXPECT_EQ(g.mediaType, win::kMediaFixed);
        EXPECT_EQ(g.tracksPerCylinder, 255u);
        EXPECT_EQ(g.sectorsPerTrack, 63u);
        EXPECT_EQ(g.bytesPerSector, 512u);
        // A query-only handle opens no generic node and may not pass commands.
        uint8_t block[44] = {};
        // The block is just a zeroed header of 44 bytes. Access denied is the expected answer even
        // so, which means the handle's access decides before the contents of the block do.
        EXPECT_EQ(host->Control(disk, win::kIoctlScsiPassThrough, block, 44, block, 44, &returned),
                  status::kAccessDenied);
        EXPECT_EQ(host->ClosePath(disk), status::kOk);
    }
    HostHandle none = 0;
    // Three block devices take numbers 0 to 2, so 3 is the first free one. The tape is not
    // reachable under a tape name, and drive letters do not exist on this host. SCSI4: is one past
    // host7's port 3.
    EXPECT_EQ(host->OpenPath("\\\\.\\PhysicalDrive3", 0, 3, kOpenExisting, &none, nullptr), status::kFileNotFound);
    EXPECT_EQ(host->OpenPath("\\\\.\\TAPE0", 0, 3, kOpenExisting, &none, nullptr), status::kFileNotFound);
    EXPECT_EQ(host->OpenPath("\\\\.\\C:", 0, 3, kOpenExisting, &none, nullptr), status::kFileNotFound);
    EXPECT_EQ(host->OpenPath("\\\\.\\SCSI4:", 0, 3, kOpenExisting, &none, nullptr), status::kFileNotFound);
    // The disks were opened and queried, yet no generic node was touched: address and geometry are
    // answered without the driver.
    EXPECT_TRUE(sg_->Opened().empty());
    EXPECT_EQ(host->LogicalDriveMask(), 0u);
}

TEST_F(LinuxHostTest, RemovableDiskWithoutMediumIsNotReadyAndDiskWithoutGenericNodeIsMissing)
{
    // The unit follows 5:0:0:0 by address and so becomes PhysicalDrive3. It has a block node but
    // no generic node, a size of 0 sectors, and the removable flag set by the last field.
    sysfs_.AddDevice({"5:0:1:0", DiskInquiry("USB", "CARD READER", "1.00"), true, "", "sdd", "0", true});
    auto host = MakeHost();
    HostHandle disk = 0;
    ASSERT_EQ(host->OpenPath("\\\\.\\PhysicalDrive3", 0, 3, kOpenExisting, &disk, nullptr), status::kOk);
    uint8_t geometry[24];
    uint32_t returned = 0;
    EXPECT_EQ(host->Control(disk, win::kIoctlDiskGetDriveGeometry, nullptr, 0, geometry, 24, &returned),
              status::kNotReady);
    EXPECT_EQ(host->ClosePath(disk), status::kOk);
    // The same path that opened for queries fails now, because read and write access needs a
    // generic node and this unit has none. The disk still exists; it just cannot take commands.
    EXPECT_EQ(host->OpenPath("\\\\.\\PhysicalDrive3", kReadWrite, 3, kOpenExisting, &disk, nullptr),
              status::kFileNotFound);
}

// A pass-through block with its sense area at 44 and data at 160, as the
// plain adapter lays it out.
struct Block {
    // Header, sense area and data share one buffer that serves as both input and output. The
    // separate header keeps the request as built, because the reply overwrites the start of the
    // buffer.
    std::vector<uint8_t> buffer;
    win::ScsiPassThrough header{};

    // The sense room of 32 ends at 44 + 32 = 76, well before the data at 160. A command must fit
    // the header's 16 command bytes, as the copy below does not check its length.
    Block(std::vector<uint8_t> cdb, uint8_t direction, uint32_t length, uint8_t channel = 0, uint8_t target = 0,
          uint8_t senseRoom = 32)
        : buffer(160 + length, 0)
    {
        header.length = 44;
        header.pathId = channel;
        header.targetId = target;
        header.cdbLength = static_cast<uint8_t>(cdb.size());
        header.senseInfoLength = senseRoom;
        header.dataIn = direction;
        header.dataTransferLength = length;
        // The header counts the timeout in seconds and the generic driver in milliseconds, so 5000
        // here has to arrive as 5000000.
        header.timeOutValue = 5000;
        header.dataBufferOffset = 160;
        header.senseInfoOffset = 44;
        std::copy(cdb.begin(), cdb.end(), header.cdb);
        // The header has to be complete at this point, since only the copy in the buffer is sent.
        // Changing the header member afterwards does not change the request, except for the
        // direction that Send looks at.
        StoreRecord(buffer.data(), header);
    }
    // Decodes the front of the buffer. Before Send this is still the request, and only afterwards
    // does it hold the status and lengths the host wrote back.
    win::ScsiPassThrough Reply() const { return LoadRecord<win::ScsiPassThrough>(buffer.data()); }
    Status Send(Host& host, HostHandle handle, uint32_t* returned)
    {
        // A data-out request must include its data in the input size, while for other directions
        // the 44-byte header is the whole input. The output size covers the full buffer in both
        // cases.
        const auto inSize = header.dataIn == win::kScsiIoctlDataOut ? static_cast<uint32_t>(buffer.size()) : 44u;
        return host.Control(handle, win::kIoctlScsiPassThrough, buffer.data(), inSize, buffer.data(),
                            static_cast<uint32_t>(buffer.size()), returned);
    }
};

TEST_F(LinuxHostTest, PassThroughReachesTheAddressedGenericNodeAndReturnsWhatItSaid)
{
    const std::vector<uint8_t> inquiry = DiskInquiry("SEAGATE", "ST318404LW", "B001");
    // The additional length in byte 7 is 32, so the sense data claim 8 + 32 = 40 bytes. The block
    // offers room for 32, which means the last 8 must be dropped and not written past the area.
    std::vector<uint8_t> longSense(40, 0);
    longSense[0] = 0x70;
    longSense[2] = 0x06;
    longSense[7] = 32;
    longSense[12] = 0x29;
    longSense[13] = 0x01;
    // Answers are used up in order, one per Send below. Each holds an errno for the ioctl, then a
    // group with the SCSI status first, the host status third, the driver status fourth and the
    // residual fifth, then data and sense.
    sg_->Script(Node("sg2"), {
                                 {0, {0, 0, 0, 0, 0, 3}, inquiry, {}},   // INQUIRY, 36 of 36 bytes
                                 {0, {2, 0, 0, 8, 0, 1}, {}, longSense}, // TUR: unit attention, 40 bytes of sense
                                 {0, {0, 0, 0, 0, 100, 2}, inquiry, {}}, // 100 bytes short of 36
                                 {0, {0, 0, 0, 0, -5, 2}, inquiry, {}},  // a negative residual
                                 {0, {0, 0, 0, 0, 0, 9}, {}, {}},        // WRITE BUFFER taken whole
                             });
    auto host = MakeHost();
    HostHandle port = 0;
    ASSERT_EQ(host->OpenPath("\\\\.\\SCSI1:", kReadWrite, 3, kOpenExisting, &port, nullptr), status::kOk);
    uint32_t returned = 0;

    // Channel 0 and target 1 on port 1 mean the address 2:0:1:0, whose generic node is sg2.
    Block first({0x12, 0, 0, 0, 36, 0}, win::kScsiIoctlDataIn, 36, 0, 1);
    ASSERT_EQ(first.Send(*host, port, &returned), status::kOk);
    EXPECT_EQ(first.Reply().scsiStatus, 0u);
    EXPECT_EQ(first.Reply().dataTransferLength, 36u);
    EXPECT_EQ(returned, 160u + 36u);
    EXPECT_EQ(std::vector<uint8_t>(first.buffer.begin() + 160, first.buffer.end()), inquiry);

    Block ready({0, 0, 0, 0, 0, 0}, win::kScsiIoctlDataIn, 0, 0, 1);
    // A CHECK CONDITION still counts as a successful call, because the device did answer. The
    // caller finds the failure in the SCSI status and the sense data.
    ASSERT_EQ(ready.Send(*host, port, &returned), status::kOk);
    EXPECT_EQ(ready.Reply().scsiStatus, 2u) << "CHECK CONDITION as the device said";
    EXPECT_EQ(ready.Reply().senseInfoLength, 32u) << "sense cut to the room";
    EXPECT_EQ(std::vector<uint8_t>(ready.buffer.begin() + 44, ready.buffer.begin() + 76),
              std::vector<uint8_t>(longSense.begin(), longSense.begin() + 32));

    Block shortOne({0x12, 0, 0, 0, 36, 0}, win::kScsiIoctlDataIn, 36, 0, 1);
    ASSERT_EQ(shortOne.Send(*host, port, &returned), status::kOk);
    // Subtracting plainly would give 36 - 100, which wraps to 4294967232 in 32 bits and would tell
    // the caller of data that never came.
    EXPECT_EQ(shortOne.Reply().dataTransferLength, 0u) << "a residual beyond the transfer moved nothing";
    Block negative({0x12, 0, 0, 0, 36, 0}, win::kScsiIoctlDataIn, 36, 0, 1);
    ASSERT_EQ(negative.Send(*host, port, &returned), status::kOk);
    // A residual of -5 must not add to the transfer either: 36 + 5 would be 41, more than the
    // buffer holds, so the length stays at 36.
    EXPECT_EQ(negative.Reply().dataTransferLength, 36u);

    std::vector<uint8_t> image(2048);
    // Multiplying by 7 runs through 256 different byte values before repeating, so data shifted or
    // cut on the way to the driver would not compare equal.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    // The command states its length in bytes 6 to 8 as 00 08 00, which is 2048 and matches the
    // data sent with it.
    Block write({0x3B, 0x07, 0, 0, 0, 0, 0, 0x08, 0, 0}, win::kScsiIoctlDataOut, 2048, 0, 1);
    std::copy(image.begin(), image.end(), write.buffer.begin() + 160);
    ASSERT_EQ(write.Send(*host, port, &returned), status::kOk);
    EXPECT_EQ(write.Reply().dataTransferLength, 2048u);
    // Nothing but the header travels back for a data-out command, hence 44 and not 160 + 2048.
    EXPECT_EQ(returned, 44u);

    const std::vector<SgSent> sent = sg_->Sent();
    ASSERT_EQ(sent.size(), 5u);
    for (const SgSent& one : sent) EXPECT_EQ(one.node, Node("sg2"));
    EXPECT_EQ(sent[0].cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 36, 0}));
    EXPECT_EQ(sent[0].direction, SgDirection::FromDevice);
    EXPECT_EQ(sent[0].transferLength, 36u);
    EXPECT_EQ(sent[0].timeoutMilliseconds, 5000u * 1000u);
    // The block said data-in, but with a length of 0 the driver is told that no data move.
    EXPECT_EQ(sent[1].direction, SgDirection::None);
    EXPECT_EQ(sent[4].cdb, (std::vector<uint8_t>{0x3B, 0x07, 0, 0, 0, 0, 0, 0x08, 0, 0}));
    EXPECT_EQ(sent[4].direction, SgDirection::ToDevice);
    EXPECT_EQ(sent[4].dataOut, image);
    EXPECT_EQ(sg_->Opened(), std::vector<std::string>{Node("sg2")}) << "one node, opened once for the handle";

    // No device at the address: the port driver's invalid parameter, nothing sent.
    Block nobody({0, 0, 0, 0, 0, 0}, win::kScsiIoctlDataIn, 0, 0, 9);
    // Target 9 has no device on this port. The count of five sent commands must stay as it was,
    // since the host refuses before reaching a node.
    EXPECT_EQ(nobody.Send(*host, port, &returned), status::kInvalidParameter);
    EXPECT_EQ(sg_->Sent().size(), 5u);
    EXPECT_EQ(host->ClosePath(port), status::kOk);
}

TEST_F(LinuxHostTest, DriverAndHostErrorsBecomeHostErrorNumbers)
{
    struct Row {
        const char* what;
        SgAnswer answer;
        Status expected;
    };
    const Row rows[] = {
        {"DID_NO_CONNECT", {0, {0, 0, 0x01, 0, 0, 0}, {}, {}}, status::kDevNotExist},
        {"DID_BUS_BUSY", {0, {0, 0, 0x02, 0, 0, 0}, {}, {}}, Status::Host(170)},
        {"DID_TIME_OUT", {0, {0, 0, 0x03, 0, 0, 0}, {}, {}}, status::kSemTimeout},
        {"DID_BAD_TARGET", {0, {0, 0, 0x04, 0, 0, 0}, {}, {}}, status::kInvalidParameter},
        {"DID_RESET", {0, {0, 0, 0x08, 0, 0, 0}, {}, {}}, status::kIoDevice},
        {"DRIVER_TIMEOUT", {0, {0, 0, 0, 0x06, 0, 0}, {}, {}}, status::kSemTimeout},
        {"DRIVER_ERROR", {0, {0, 0, 0, 0x04, 0, 0}, {}, {}}, status::kIoDevice},
        {"DRIVER_SENSE alone", {0, {2, 0, 0, 0x08, 0, 0}, {}, {0x70, 0, 5}}, status::kOk},
        {"ioctl EIO", {EIO, {}, {}, {}}, status::kIoDevice},
        {"ioctl ENODEV", {ENODEV, {}, {}, {}}, status::kDevNotExist},
        {"ioctl EPERM", {EPERM, {}, {}, {}}, status::kAccessDenied},
        {"ioctl ENOMEM", {ENOMEM, {}, {}, {}}, status::kNotEnoughMemory},
    };
    // Adds one answer per row to the same node, so the answers come out in the order of the table
    // and each Send below meets its own row.
    for (const Row& row : rows) sg_->Script(Node("sg1"), {row.answer});
    auto host = MakeHost();
    HostHandle disk = 0;
    ASSERT_EQ(host->OpenPath("\\\\.\\PhysicalDrive0", kReadWrite, 3, kOpenExisting, &disk, nullptr), status::kOk);
    for (const Row& row : rows) {
        Block ready({0, 0, 0, 0, 0, 0}, win::kScsiIoctlDataIn, 0);
        uint32_t returned = 0;
        // Only errors of the transport or the ioctl fail the call. The row with sense alone has
        // SCSI status 2 and driver status 8, yet the expected result is success, as in the
        // pass-through test.
        EXPECT_EQ(ready.Send(*host, disk, &returned), row.expected) << row.what;
    }
    // One command per row reached the driver, so a busy bus or a timeout is reported at once and
    // not tried again.
    EXPECT_EQ(sg_->Sent().size(), std::size(rows));
    EXPECT_EQ(host->ClosePath(disk), status::kOk);
}

TEST_F(LinuxHostTest, OpeningAGenericNodeFailsWithTheHostErrorOfItsErrno)
{
    sg_->RefuseOpen(Node("sg1"), EACCES);
    sg_->RefuseOpen(Node("sg2"), EBUSY);
    auto host = MakeHost();
    HostHandle disk = 0;
    EXPECT_EQ(host->OpenPath("\\\\.\\PhysicalDrive0", kReadWrite, 3, kOpenExisting, &disk, nullptr),
              status::kAccessDenied);
    // EBUSY becomes 170, the Windows number for a busy resource, the same number a busy bus gives
    // when a command is sent.
    EXPECT_EQ(host->OpenPath("\\\\.\\PhysicalDrive1", kReadWrite, 3, kOpenExisting, &disk, nullptr), Status::Host(170));
    // A node that went away after sysfs was read: the device is gone.
    std::filesystem::remove(Node("sg0"));
    EXPECT_EQ(host->OpenPath("\\\\.\\PhysicalDrive2", kReadWrite, 3, kOpenExisting, &disk, nullptr),
              status::kFileNotFound);
    HostHandle port = 0;
    // A port handle names no single device, so it opens although the node is gone. The loss shows
    // only when a command is addressed to target 0, and then as a missing device instead of a
    // missing file.
    ASSERT_EQ(host->OpenPath("\\\\.\\SCSI2:", kReadWrite, 3, kOpenExisting, &port, nullptr), status::kOk);
    Block ready({0, 0, 0, 0, 0, 0}, win::kScsiIoctlDataIn, 0);
    uint32_t returned = 0;
    EXPECT_EQ(ready.Send(*host, port, &returned), status::kDevNotExist);
    EXPECT_TRUE(sg_->Sent().empty());
    EXPECT_EQ(host->ClosePath(port), status::kOk);
}

TEST_F(LinuxHostTest, WithoutAccessToTheGenericNodesEveryPortSaysAccessDenied)
{
    // One refused node out of several is enough: the host as a whole then reports denied access,
    // also for port 0, which has no devices. A caller thus never sees a partial list that looks
    // complete.
    sg_->DenyAccess(Node("sg2"), EACCES);
    auto host = MakeHost();
    EXPECT_TRUE(host->AccessDenied());
    for (const char* key :
         {"HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 1\\Scsi Bus 0"}) {
        // Starting from 1 shows that the failed open writes 0 to the key, so a stale value cannot
        // be mistaken for an open key.
        RegistryKey opened = 1;
        EXPECT_EQ(host->RegistryOpenKey(0, key, &opened), status::kAccessDenied) << key;
        EXPECT_EQ(opened, 0u);
    }
    HostHandle port = 0;
    EXPECT_EQ(host->OpenPath("\\\\.\\SCSI0:", kReadWrite, 3, kOpenExisting, &port, nullptr), status::kAccessDenied);

    Library library(host);
    uint32_t adapters = 0;
    uint32_t devices = 0;
    EXPECT_EQ(library.CountAllUnits(&adapters, &devices), status::kAccessDenied);
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    // The command is addressed to the unit behind sg1, not to the refused sg2, and it is denied
    // all the same without reaching the driver.
    EXPECT_EQ(library.IssueDeviceCmd(1, 0, 0, inquiry, 6, data, sizeof data), status::kAccessDenied);
    EXPECT_TRUE(sg_->Sent().empty());
}

TEST_F(LinuxHostTest, InventoryThroughTheLibrary)
{
    // READ CAPACITY answers in big-endian: the last block is 0x3FFF = 16383 and the block length
    // is 0x200 = 512.
    const std::vector<uint8_t> capacity16384 = {0, 0, 0x3F, 0xFF, 0, 0, 2, 0};
    const std::vector<uint8_t> inquiry = DiskInquiry("Linux", "scsi_debug", "0191", 96);
    // These answers are tied to the operation code, not to a sequence, so the test does not fix
    // how often or in which order the library asks.
    sg_->Answer(Node("sg1"), 0x12, {0, {}, inquiry, {}});
    sg_->Answer(Node("sg1"), 0x25, {0, {}, capacity16384, {}});
    auto host = MakeHost();
    Library library(host);
    DeviceRecord record{};
    ASSERT_EQ(PublicNumber(library.GetDriveDetails(1, 0, 0, &record)), 0u);
    // The text may fill its field without a terminating null, so the read is bounded by the
    // field's size.
    EXPECT_EQ(std::string(record.inquiryId, strnlen(record.inquiryId, sizeof record.inquiryId)),
              "Linux   scsi_debug      ");
    EXPECT_STREQ(record.revision, "0191");
    EXPECT_EQ(uint32_t{record.sizeMB}, 7u) << "last block 16383 >> 11: the last block itself is not counted";
    EXPECT_EQ(uint32_t{record.adapter}, 1u);
    EXPECT_EQ(uint32_t{record.volumeMask}, 0u);
    for (const SgSent& sent : sg_->Sent()) {
        EXPECT_TRUE(sent.cdb[0] == 0x12 || sent.cdb[0] == 0x25) << "only INQUIRY and READ CAPACITY";
    }
}

TEST_F(LinuxHostTest, FilesOfTheCurrentDirectoryAndNothingElse)
{
    auto host = MakeHost();
    HostHandle file = 0;
    // A known directory without the file gives file not found. The three names after it, with a
    // parent directory, a Unix root and another drive, fail as path not found, so nothing outside
    // is reached.
    EXPECT_EQ(host->OpenPath("C:\\WINDOWS\\System32\\AfaAppSe.dll", kGenericRead, 1, kOpenExisting, &file, nullptr),
              status::kFileNotFound);
    EXPECT_EQ(host->FindFile("C:\\WINDOWS\\System32\\AfaAppSe.dll"), status::kFileNotFound);
    EXPECT_EQ(host->OpenPath("..\\etc\\passwd", kGenericRead, 1, kOpenExisting, &file, nullptr), status::kPathNotFound);
    EXPECT_EQ(host->OpenPath("/etc/passwd", kGenericRead, 1, kOpenExisting, &file, nullptr), status::kPathNotFound);
    EXPECT_EQ(host->OpenPath("D:\\ZQExtDef.txt", kGenericRead, 1, kOpenExisting, &file, nullptr),
              status::kPathNotFound);
    HostHandle library = 1;
    EXPECT_EQ(host->OpenLibrary("AfaApi.dll", &library), status::kModNotFound);
    char directory[64];
    // This count leaves out the terminating null: "C:\WINDOWS\System32" has 19 characters.
    EXPECT_EQ(host->SystemDirectory(directory, sizeof directory), 19u);
    EXPECT_STREQ(directory, "C:\\WINDOWS\\System32");
    char expanded[64];
    // Here the count includes the null: 19 characters and the terminator make 20. A variable the
    // host does not know stays in the text as written, percent signs included.
    EXPECT_EQ(host->ExpandEnvironment("%SystemRoot%\\x %HOME%", expanded, sizeof expanded), 20u);
    EXPECT_STREQ(expanded, "C:\\WINDOWS\\x %HOME%");

    // The driver file is a version resource, read only.
    EXPECT_EQ(host->OpenPath("c:\\windows\\system32\\DRIVERS\\scsi_debug.sys", kGenericWrite, 1, kOpenExisting, &file,
                             nullptr),
              status::kAccessDenied);
    ASSERT_EQ(host->OpenPath("C:\\WINDOWS\\System32\\drivers\\scsi_debug.sys", kGenericRead, 1, kOpenExisting, &file,
                             nullptr),
              status::kOk);
    uint64_t size = 0;
    EXPECT_EQ(host->FileSize(file, &size), status::kOk);
    // Ten spare bytes let a read past the stated size show up as a larger count.
    std::vector<uint8_t> content(static_cast<std::size_t>(size) + 10);
    uint32_t done = 0;
    EXPECT_EQ(host->Read(file, content.data(), static_cast<uint32_t>(content.size()), &done), status::kOk);
    EXPECT_EQ(done, size);
    EXPECT_EQ(host->Read(file, content.data(), 4, &done), status::kOk);
    EXPECT_EQ(done, 0u) << "at the end";
    EXPECT_EQ(host->ClosePath(file), status::kOk);
    // A closed handle is no longer valid, so closing it twice is an error the caller can see.
    EXPECT_EQ(host->ClosePath(file), status::kInvalidHandle);
}

} // namespace
} // namespace veldrane::testing
