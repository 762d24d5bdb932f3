// The exports as any caller calls them, without VELDRANE_HOST, on a Linux
// guest whose SCSI hosts are the kernel's scsi_debug (tests/guest/guest.sh).
// Expectations come from the SCSI standards, from what scsi_debug answers
// (read here by bare SG_IO or from sysfs, never through the library), and
// the kernel's trace shows what reached each device.
#include "GuestMachine.h"
#include "veldrane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace veldrane::guest {
namespace {

constexpr uint32_t kCheckCondition = 2; // the SCSI status byte
constexpr uint8_t kTestUnitReady[6] = {0x00, 0, 0, 0, 0, 0};

// A command block as a vector, for the bare SG_IO calls and the trace.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

std::string Text(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// Traced commands other than INQUIRY, which scsi_debug answers even with a unit
// attention pending and which the library's bus scans send on their own.
std::vector<TracedCommand> WithoutInquiries(std::vector<TracedCommand> commands)
{
    std::erase_if(commands, [](const TracedCommand& c) { return !c.cdb.empty() && c.cdb[0] == 0x12; });
    return commands;
}

std::vector<TracedCommand> WithOpcode(std::vector<TracedCommand> commands, uint8_t opcode)
{
    std::erase_if(commands, [&](const TracedCommand& c) { return c.cdb.empty() || c.cdb[0] != opcode; });
    return commands;
}

// The library's numbering of the kernel's devices: adapter n is the n-th host.
struct Address {
    uint32_t adapter, channel, target;
};
std::vector<Address> ExpectedAddresses()
{
    const std::vector<uint32_t> hosts = KernelHosts();
    std::vector<Address> addresses;
    for (const KernelDevice& device : KernelDevices()) {
        if (device.lun != 0) continue;
        const auto adapter = static_cast<uint32_t>(std::find(hosts.begin(), hosts.end(), device.host) - hosts.begin());
        addresses.push_back({adapter, device.channel, device.target});
    }
    return addresses;
}

// ---------------------------------------------------------------- first command

// Run on its own, first, by guest.sh: the disks of the host that no upper
// driver took still hold the unit attention every new scsi_debug device keeps
// for its first command that is not INQUIRY (6/29/01, power on occurred). A
// raw command gets the device's own answer: CHECK CONDITION, then GOOD.
TEST(FirstCommand, ADeviceNoDriverTouchedAnswersItsPowerOnAttentionThenGood)
{
    const uint32_t adapter = kHostsWithDisks;
    for (uint32_t target = 0; target < kTargetsPerHost; ++target) {
        SCOPED_TRACE(target);
        const KernelDevice device = DeviceOf(adapter, 0, target);
        EXPECT_TRUE(device.block.empty()) << "no disk driver took it";
        KernelTrace trace;
        uint8_t data[8];
        std::memset(data, 0xEE, sizeof data);
        EXPECT_EQ(ScsiIssueDeviceCmd(adapter, 0, target, kTestUnitReady, 6, data, sizeof data), kCheckCondition);
        EXPECT_EQ(ScsiIssueDeviceCmd(adapter, 0, target, kTestUnitReady, 6, data, sizeof data), 0u);
        EXPECT_EQ(data[0], 0xEE) << "TEST UNIT READY moves no data";
        EXPECT_EQ(Shown(WithoutInquiries(trace.CommandsTo(device))),
                  (std::vector<std::string>{"00 00 00 00 00 00 -> CHECK_CONDITION", "00 00 00 00 00 00 -> GOOD"}));
    }
}

// ---------------------------------------------------------------- adapters

TEST(Adapters, OneScsiAdapterPerKernelHostInHostNumberOrder)
{
    const std::vector<uint32_t> hosts = KernelHosts();
    ASSERT_EQ(hosts.size(), kHosts);
    uint32_t adapters = 0, devices = 0;
    ASSERT_EQ(ScsiCountAllUnits(&adapters, &devices), 0u);
    EXPECT_EQ(adapters, kHosts);
    EXPECT_EQ(devices, kHosts * kTargetsPerHost);

    // The array holds level 1 records of 120 bytes.
    std::vector<uint8_t> array(ADAPTER_INFO_LEVEL1_SIZE * (kHosts + 1), 0xEE);
    ASSERT_EQ(ScsiGetAllAdapters(reinterpret_cast<AdapterInfo*>(array.data()), kHosts + 1), 0u);
    for (uint32_t n = 0; n < kHosts; ++n) {
        SCOPED_TRACE(n);
        AdapterInfo info{};
        std::memcpy(&info, array.data() + ADAPTER_INFO_LEVEL1_SIZE * n, ADAPTER_INFO_LEVEL1_SIZE);
        EXPECT_EQ(info.adapterIndex, n);
        // scsi_debug is no driver of the classification table: plain SCSI,
        // with its name and no vendor text.
        EXPECT_EQ(info.adapterClass, uint32_t{ADAPTER_CLASS_SCSI});
        EXPECT_EQ(Text(info.driverName, 20), HostDriver(hosts[n]));
        EXPECT_EQ(Text(info.driverName, 20), kDriver);
        EXPECT_EQ(Text(info.vendorName, 20), "???");
        // One channel: scsi_debug's hosts have channel 0 only.
        EXPECT_EQ(info.busCount, 1u);
        // scsi_debug's host template gives the host SCSI id 7 (with num_tgts
        // above 7 it skips target 7 for it); sysfs does not show it.
        EXPECT_EQ(info.initiatorId, 7u);
        EXPECT_EQ(info.memorySizeMB, 0u);

        AdapterInfo level2;
        std::memset(&level2, 0xEE, sizeof level2);
        ASSERT_EQ(ScsiGetAdapterInfo(n, 2, &level2), 0u);
        EXPECT_EQ(Text(level2.adapterName, 64), kDriver) << "a plain adapter is named after its driver";
        EXPECT_EQ(level2.modelCode, 0u);

        uint32_t mapped = 77;
        EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_SCSI, n, &mapped, 1), 0u);
        EXPECT_EQ(mapped, n);
        EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_SCSI, n, &mapped, 2), 0u);
        EXPECT_EQ(mapped, n);
        uint32_t hazard = 77;
        EXPECT_EQ(ScsiGetAdapterHazard(n, &hazard), 0u);
        EXPECT_EQ(hazard, 0u);
    }
    EXPECT_EQ(array[ADAPTER_INFO_LEVEL1_SIZE * kHosts], 0xEE) << "no record past the adapters";

    uint32_t mapped = 77;
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_SCSI, kHosts, &mapped, 1), uint32_t{ERROR_BAD_DEVICE});
    EXPECT_EQ(ScsiMapAdapter(ADAPTER_CLASS_IDE, 0, &mapped, 2), uint32_t{ERROR_BAD_DEVICE}) << "port 0 is no IDE port";
    EXPECT_EQ(mapped, 77u);
    AdapterInfo info;
    EXPECT_EQ(ScsiGetAdapterDetails(kHosts, &info), uint32_t{ERROR_BAD_DEVICE});
    EXPECT_EQ(ScsiGetAdapterInfo(0, 3, &info), SCSI_ERR_BAD_ARGUMENT);
}

TEST(Adapters, CloseReleasesTheAdapterAndTheNextCommandOpensItAgain)
{
    EXPECT_EQ(ScsiCloseAdapter(0), 0u);
    uint8_t data[8] = {};
    EXPECT_EQ(ScsiIssueDeviceCmd(0, 0, 0, kTestUnitReady, 6, data, sizeof data), 0u);
    EXPECT_EQ(ScsiCloseAdapter(kHosts), uint32_t{ERROR_BAD_DEVICE});
}

// ---------------------------------------------------------------- devices

TEST(Devices, EveryDiskIsListedWithItsInquiryIdentityAndSize)
{
    const std::vector<Address> addresses = ExpectedAddresses();
    ASSERT_EQ(addresses.size(), kHosts * kTargetsPerHost);
    uint32_t count = 0;
    ASSERT_EQ(ScsiCountAllUnits(nullptr, &count), 0u);
    ASSERT_EQ(count, addresses.size()) << "one record per device the kernel shows";
    DeviceRecord records[kHosts * kTargetsPerHost + 1];
    std::memset(records, 0xEE, sizeof records);
    ASSERT_EQ(ScsiGetAllDrives(records, kHosts * kTargetsPerHost + 1), 0u);

    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const Address& a = addresses[i];
        SCOPED_TRACE(std::to_string(a.adapter) + ":" + std::to_string(a.channel) + ":" + std::to_string(a.target));
        const DeviceRecord& record = records[i];
        EXPECT_EQ(record.adapter, a.adapter);
        EXPECT_EQ(record.channel, a.channel);
        EXPECT_EQ(record.target, a.target);
        EXPECT_EQ(record.deviceType, 0) << "direct access";
        EXPECT_EQ(record.vendorCode, 2u) << "revision B001 is a Seagate row of the capability tables";
        EXPECT_EQ(Text(record.revision, 10), kRevision);
        EXPECT_EQ(Text(record.inquiryId, 40), std::string(kVendor) + kProduct);
        // A Seagate serial number: 8 bytes from INQUIRY byte 36, where
        // scsi_debug writes its version date; as the kernel read them.
        const std::vector<uint8_t> cached = DeviceAttribute(DeviceOf(a.adapter, a.channel, a.target), "inquiry");
        ASSERT_GE(cached.size(), 44u);
        EXPECT_EQ(Text(record.serialNumber, 20), std::string(cached.begin() + 36, cached.begin() + 44));
        // Last block 16383 (READ CAPACITY), 2048 blocks of 512 bytes a MB.
        EXPECT_EQ(record.sizeMB, (kBlocks - 1) >> 11);
        EXPECT_EQ(record.volumeMask, 0u) << "Linux has no drive letters";
        EXPECT_EQ(record.raidLevel, SCSI_RAID_LEVEL_NONE);
        EXPECT_EQ(record.memberState, uint32_t{LOGICAL_DRIVE_ONLINE}) << "every disk of a plain adapter";

        DeviceRecord details;
        std::memset(&details, 0x55, sizeof details);
        ASSERT_EQ(ScsiGetDriveDetails(a.adapter, a.channel, a.target, &details), 0u);
        EXPECT_EQ(std::memcmp(&details, &record, sizeof record), 0);
    }
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&records[addresses.size()])[0], 0xEE);

    DeviceRecord untouched;
    std::memset(&untouched, 0x55, sizeof untouched);
    EXPECT_EQ(ScsiGetDriveDetails(0, 0, kTargetsPerHost, &untouched), uint32_t{ERROR_DIRECT_ACCESS_HANDLE});
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&untouched)[0], 0x55);
}

// ---------------------------------------------------------------- pass-through

TEST(PassThrough, InquiryReturnsTheDevicesOwnBytesFromTheAddressedDevice)
{
    for (const Address& a : ExpectedAddresses()) {
        SCOPED_TRACE(std::to_string(a.adapter) + ":" + std::to_string(a.channel) + ":" + std::to_string(a.target));
        const KernelDevice device = DeviceOf(a.adapter, a.channel, a.target);
        KernelTrace trace;

        const uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
        uint8_t data[255];
        std::memset(data, 0xEE, sizeof data);
        ASSERT_EQ(ScsiIssueDeviceCmd(a.adapter, a.channel, a.target, inquiry, 6, data, sizeof data), 0u);
        EXPECT_EQ(data[0] & 0x1F, 0) << "peripheral device type: direct access";
        EXPECT_EQ(data[4] + 5, 96) << "additional length";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 8, 8), kVendor);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 16, 16), kProduct);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 32, 4), kRevision);
        const std::vector<uint8_t> cached = DeviceAttribute(device, "inquiry");
        ASSERT_EQ(cached.size(), 96u);
        EXPECT_EQ(Hex(std::vector<uint8_t>(data, data + 96)), Hex(cached)) << "the bytes the kernel read at its scan";
        EXPECT_EQ(data[96], 0xEE) << "no more than the allocation length";

        // The unit serial number page: scsi_debug numbers it from the host and
        // the target, so it tells which device answered.
        const uint8_t serialPage[6] = {0x12, 0x01, 0x80, 0, 64, 0};
        std::memset(data, 0xEE, sizeof data);
        ASSERT_EQ(ScsiIssueDeviceCmd(a.adapter, a.channel, a.target, serialPage, 6, data, sizeof data), 0u);
        const std::vector<uint8_t> serial = DeviceAttribute(device, "vpd_pg80");
        ASSERT_GE(serial.size(), 4u);
        EXPECT_EQ(Hex(std::vector<uint8_t>(data, data + serial.size())), Hex(serial));

        EXPECT_EQ(Shown(trace.CommandsTo(device)),
                  (std::vector<std::string>{"12 00 00 00 60 00 -> GOOD", "12 01 80 00 40 00 -> GOOD"}));
    }
}

TEST(PassThrough, ReadCapacityAndTestUnitReadyAnswerAsTheDeviceDid)
{
    const uint8_t readCapacity[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t data[16];
    std::memset(data, 0xEE, sizeof data);
    ASSERT_EQ(ScsiIssueDeviceCmd(0, 0, 0, readCapacity, 10, data, sizeof data), 0u);
    // Last logical block 16383 and 512-byte blocks, big-endian.
    EXPECT_EQ(Hex(std::vector<uint8_t>(data, data + 9)), "00 00 3F FF 00 00 02 00 EE");
    EXPECT_EQ(ScsiIssueDeviceCmd(0, 0, 0, kTestUnitReady, 6, data, sizeof data), 0u);
}

// READ BUFFER is an operation scsi_debug does not have (5/20/00): the status
// byte comes back and nothing is copied.
TEST(PassThrough, ACheckConditionComesBackWithNothingCopied)
{
    const KernelDevice device = DeviceOf(1, 0, 1);
    const std::vector<uint8_t> readBuffer = Bytes({0x3C, 0x03, 0, 0, 0, 0, 0, 0, 4, 0});
    const SgAnswer bare = SgCommand(device.generic, readBuffer, Direction::In, std::vector<uint8_t>(4));
    ASSERT_EQ(bare.error, 0);
    EXPECT_EQ(bare.status, kCheckCondition);
    EXPECT_EQ(SenseOf(bare.sense), (SenseTriple{5, 0x20, 0x00}));

    uint8_t data[4];
    std::memset(data, 0xEE, sizeof data);
    EXPECT_EQ(ScsiIssueDeviceCmd(1, 0, 1, readBuffer.data(), 10, data, sizeof data), kCheckCondition);
    EXPECT_EQ(Hex(std::vector<uint8_t>(data, data + 4)), "EE EE EE EE");
}

TEST(PassThrough, AnAbsentTargetIsNotReached)
{
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    std::memset(data, 0xEE, sizeof data);
    EXPECT_EQ(ScsiIssueDeviceCmd(0, 0, kTargetsPerHost, inquiry, 6, data, sizeof data),
              uint32_t{ERROR_DIRECT_ACCESS_HANDLE});
    EXPECT_EQ(data[0], 0xEE);
}

// MODE SELECT(6) of the caching page with write caching switched off: the
// device takes it (its next command gets 6/2A/01, mode parameters changed,
// and MODE SENSE shows the bit clear), then the page goes back as it was.
// scsi_debug keeps one caching page for all its devices and the unit
// attention per device.
TEST(PassThrough, DataOutReachesTheAddressedDevice)
{
    const uint32_t adapter = 0, target = 1;
    const KernelDevice device = DeviceOf(adapter, 0, target);
    const std::vector<uint8_t> modeSense = Bytes({0x1A, 0x08, 0x08, 0, 0xFF, 0});
    const SgAnswer before = SgCommand(device.generic, modeSense, Direction::In, std::vector<uint8_t>(255));
    ASSERT_EQ(before.status, 0);
    ASSERT_GE(before.data.size(), 4u + 20u);
    ASSERT_EQ(before.data[4] & 0x3F, 0x08) << "the caching page follows the 4-byte header";
    ASSERT_NE(before.data[4 + 2] & 0x04, 0) << "WCE is on to begin with";

    // Header with its mode data length reserved (0), the page with PS clear.
    std::vector<uint8_t> list(before.data.begin(), before.data.begin() + 24);
    list[0] = 0;
    list[4] &= 0x3F;
    const uint8_t modeSelect[6] = {0x15, 0x10, 0, 0, 24, 0};
    const auto send = [&](bool writeCache) {
        list[4 + 2] = static_cast<uint8_t>(writeCache ? list[6] | 0x04 : list[6] & ~0x04);
        return ScsiSendDeviceData(adapter, 0, target, modeSelect, 6, list.data(), static_cast<uint32_t>(list.size()));
    };
    const std::vector<uint8_t> testUnitReady(kTestUnitReady, kTestUnitReady + 6);

    KernelTrace trace;
    ASSERT_EQ(send(false), 0u);
    EXPECT_EQ(Shown(trace.CommandsTo(device)), std::vector<std::string>{"15 10 00 00 18 00 -> GOOD"});
    const SgAnswer attention = SgCommand(device.generic, testUnitReady, Direction::None, {});
    EXPECT_EQ(attention.status, kCheckCondition);
    EXPECT_EQ(SenseOf(attention.sense), (SenseTriple{6, 0x2A, 0x01}));
    const KernelDevice sibling = DeviceOf(adapter, 0, 0);
    EXPECT_EQ(SgCommand(sibling.generic, testUnitReady, Direction::None, {}).status, 0) << "only that device";

    uint8_t data[255];
    ASSERT_EQ(ScsiIssueDeviceCmd(adapter, 0, target, modeSense.data(), 6, data, sizeof data), 0u);
    EXPECT_EQ(data[4 + 2] & 0x04, 0) << "WCE now off";

    ASSERT_EQ(send(true), 0u);
    EXPECT_EQ(SenseOf(SgCommand(device.generic, testUnitReady, Direction::None, {}).sense),
              (SenseTriple{6, 0x2A, 0x01}));
    const SgAnswer after = SgCommand(device.generic, modeSense, Direction::In, std::vector<uint8_t>(255));
    EXPECT_EQ(Hex(after.data), Hex(before.data)) << "the page is back as it was";
}

// ---------------------------------------------------------------- diagnostics

// The informational exceptions page (2Fh), which scsi_debug lists, carries
// additional sense code 00h: no failure predicted.
TEST(Diagnostics, SmartStateComesFromTheInformationalExceptionsPage)
{
    const KernelDevice device = DeviceOf(0, 0, 0);
    const SgAnswer pages = SgCommand(device.generic, Bytes({0x4D, 0, 0x40, 0, 0, 0, 0, 0x01, 0xFF, 0}), Direction::In,
                                     std::vector<uint8_t>(511));
    ASSERT_GE(pages.data.size(), 4u);
    const std::vector<uint8_t> listed(pages.data.begin() + 4, pages.data.end());
    ASSERT_NE(std::find(listed.begin(), listed.end(), 0x2F), listed.end());
    const SgAnswer exceptions = SgCommand(device.generic, Bytes({0x4D, 0, 0x6F, 0, 0, 0, 0, 0x01, 0xFF, 0}),
                                          Direction::In, std::vector<uint8_t>(511));
    ASSERT_GE(exceptions.data.size(), 10u);
    ASSERT_EQ(exceptions.data[8], 0x00) << "informational exception ASC";

    KernelTrace trace;
    uint32_t state = 77;
    EXPECT_EQ(ScsiGetSmartState(0, 0, 0, &state), 0u);
    EXPECT_EQ(state, 1u) << "no failure predicted";
    EXPECT_EQ(Shown(trace.CommandsTo(device)), (std::vector<std::string>{"4D 00 40 00 00 00 00 01 FF 00 -> GOOD",
                                                                         "4D 00 6F 00 00 00 00 01 FF 00 -> GOOD"}));
}

// scsi_debug's supported log pages have no self-test results page (10h), and
// it refuses that page with CHECK CONDITION 5/24/00. SEND DIAGNOSTIC with a
// self-test code is accepted, REQUEST SENSE shows no progress, and the
// control mode page's default values carry the extended self-test time.
TEST(Diagnostics, SelfTestAnswersFollowTheDevice)
{
    const KernelDevice device = DeviceOf(0, 0, 0);
    const SgAnswer pages = SgCommand(device.generic, Bytes({0x4D, 0, 0x40, 0, 0, 0, 0, 0x01, 0xFF, 0}), Direction::In,
                                     std::vector<uint8_t>(511));
    ASSERT_GE(pages.data.size(), 4u);
    ASSERT_EQ(std::find(pages.data.begin() + 4, pages.data.end(), 0x10), pages.data.end());
    EXPECT_EQ(ScsiIsDstAvail(0, 0, 0), SCSI_NOT_SUPPORTED);

    KernelTrace trace;
    EXPECT_EQ(ScsiStartDST(0, 0, 0, 1), 0u);
    EXPECT_EQ(Shown(trace.CommandsTo(device)), std::vector<std::string>{"1D 20 00 00 00 00 -> GOOD"});

    uint32_t percent = 77;
    EXPECT_EQ(ScsiCheckDSTsense(0, 0, 0, &percent), 0u);
    EXPECT_EQ(percent, 0u);

    const SgAnswer results = SgCommand(device.generic, Bytes({0x4D, 0, 0x50, 0, 0, 0, 0, 0x01, 0x94, 0}), Direction::In,
                                       std::vector<uint8_t>(404));
    ASSERT_EQ(results.status, kCheckCondition);
    EXPECT_EQ(SenseOf(results.sense), (SenseTriple{5, 0x24, 0x00}));
    uint32_t result = 77;
    EXPECT_EQ(ScsiGetDstResults(0, 0, 0, 0, &result), kCheckCondition);
    EXPECT_EQ(result, 77u);

    const SgAnswer control =
        SgCommand(device.generic, Bytes({0x1A, 0x08, 0x8A, 0, 0xFF, 0}), Direction::In, std::vector<uint8_t>(255));
    ASSERT_GE(control.data.size(), 16u);
    uint32_t seconds = 77;
    EXPECT_EQ(ScsiGetCompletionTime(0, 0, 0, &seconds), 0u);
    EXPECT_EQ(seconds, uint32_t{control.data[14]} << 8 | control.data[15]);
}

// Revision B001's capability row says the drive has log page 32h, so the
// library asks for it without looking at the list; scsi_debug refuses the
// page (5/24/00) and LOG SELECT altogether (5/20/00).
TEST(Diagnostics, LogPage32hIsRefusedByTheDevice)
{
    const KernelDevice device = DeviceOf(0, 0, 1);
    KernelTrace trace;
    uint8_t page[600];
    std::memset(page, 0xEE, sizeof page);
    EXPECT_EQ(ScsiReadLogPage32h(0, 0, 1, page, sizeof page), kCheckCondition);
    EXPECT_EQ(page[0], 0xEE);
    EXPECT_EQ(ScsiWriteLogPage32h(0, 0, 1, page, sizeof page), kCheckCondition);
    EXPECT_EQ(Shown(WithoutInquiries(trace.CommandsTo(device))),
              (std::vector<std::string>{"4D 00 72 00 00 00 00 00 D0 00 -> CHECK_CONDITION",
                                        "4C 01 40 00 00 00 00 00 D0 00 -> CHECK_CONDITION"}));
}

// A disk that answers INQUIRY, TEST UNIT READY and the read exercise (24
// READ(6) of 4 blocks from block 204h on) but carries no volume: level 3.
TEST(Diagnostics, ReadinessOfADiskWithoutAVolumeIsThree)
{
    for (const Address& a : {Address{0, 0, 0}, Address{kHostsWithDisks, 0, 1}}) {
        SCOPED_TRACE(a.adapter);
        const KernelDevice device = DeviceOf(a.adapter, a.channel, a.target);
        EXPECT_EQ(ScsiGetDrivesMask(a.adapter, a.channel, a.target), 0u);
        KernelTrace trace;
        uint32_t level = 77;
        EXPECT_EQ(ScsiDriveReadiness(a.adapter, a.channel, a.target, &level), 0u);
        EXPECT_EQ(level, 3u);
        const std::vector<TracedCommand> commands = trace.CommandsTo(device);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(Shown({commands.front()}), std::vector<std::string>{"12 00 00 00 F0 00 -> GOOD"});
        std::vector<std::string> expected = {"00 00 00 00 00 00 -> GOOD"};
        for (int block = 0x204; block <= 0x1904; block += 0x100) {
            char line[40];
            std::snprintf(line, sizeof line, "08 00 %02X %02X 04 00 -> GOOD", block >> 8, block & 0xFF);
            expected.emplace_back(line);
        }
        EXPECT_EQ(Shown(WithoutInquiries(commands)), expected);
    }
}

TEST(Diagnostics, ExerciseRunsUntilAStopRequest)
{
    EXPECT_EQ(ScsiExerciseTargets(0, 1, 255, 1), uint32_t{ERROR_DEV_NOT_EXIST}) << "scsi_debug has one channel";

    const KernelDevice first = DeviceOf(0, 0, 0), second = DeviceOf(0, 0, 1);
    KernelTrace trace;
    const auto started = std::chrono::steady_clock::now();
    std::future<StatusCode> exercise = std::async(std::launch::async, [] { return ScsiExerciseTargets(0, 0, 255, 1); });
    // Until both disks have been read from.
    while (WithOpcode(trace.CommandsTo(second), 0x08).empty() &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(ScsiExerciseTargets(0, 0, 0, 0), 0u);
    ASSERT_EQ(exercise.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the stop request ends it";
    EXPECT_EQ(exercise.get(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "before its 30 seconds";
    for (const KernelDevice& device : {first, second}) {
        const std::vector<TracedCommand> reads = WithOpcode(trace.CommandsTo(device), 0x08);
        EXPECT_GE(reads.size(), 24u) << "at least one round of 24 reads";
        for (const TracedCommand& read : reads) EXPECT_EQ(read.status, "GOOD");
    }
}

TEST(Diagnostics, DriveMaskTextAndLabels)
{
    char text[16];
    EXPECT_EQ(ScsiDecodeDriveMask(0x0000000C, text, sizeof text), 0u);
    EXPECT_STREQ(text, "C: D:");
    EXPECT_EQ(ScsiDecodeDriveMask(0, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ScsiEncodeDriveLabel("c:"), 4u);
    EXPECT_EQ(ScsiEncodeDriveLabel("Z"), 1u << 25);
    EXPECT_EQ(ScsiEncodeDriveLabel("CD"), 0u);
    EXPECT_EQ(ScsiEncodeDriveLabel(nullptr), 0u);
}

TEST(LogicalDrives, PlainAdaptersHaveNone)
{
    uint32_t count = 77;
    EXPECT_EQ(ScsiCountLogicalDrives(&count), 0u);
    EXPECT_EQ(count, 0u);
    LogicalDriveInfo info;
    EXPECT_EQ(ScsiGetLogDriveInfo(0, &info), SCSI_ERR_NO_LOGICAL_DRIVE);
    uint32_t level = 77;
    EXPECT_EQ(ScsiGetRaidLevel(0, 0, 0, &level), 0u);
    EXPECT_EQ(level, SCSI_RAID_LEVEL_NONE);
}

// ---------------------------------------------------------------- maintenance

std::vector<uint8_t> FirmwareImage()
{
    std::ifstream file(ProgramDirectory() + "/ST318404-B002.bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Revision B001 downloads with WRITE BUFFER mode 7 at running offsets, in
// chunks of the 32 KiB data area: 32768 bytes at 0, 8192 at 32768. Each mode 7
// segment makes scsi_debug raise 6/3F/16 (microcode changed) on the target,
// so the second segment first meets that unit attention, is not carried out,
// and is sent once more. After the pause the ready check meets the
// attention of the last segment and passes on its second try.
TEST(Maintenance, FirmwareDownloadSendsEverySegmentUntilTheDeviceTakesIt)
{
    const std::vector<uint8_t> image = FirmwareImage();
    ASSERT_EQ(image.size(), 40960u);
    const KernelDevice device = DeviceOf(0, 0, 1);
    KernelTrace trace;
    EXPECT_EQ(ScsiFWDownload(0, 0, 1, image.data(), static_cast<uint32_t>(image.size()), 0), 0u);
    EXPECT_EQ(Shown(WithOpcode(trace.CommandsTo(device), 0x3B)),
              (std::vector<std::string>{"3B 07 00 00 00 00 00 80 00 00 -> GOOD",
                                        "3B 07 00 00 80 00 00 20 00 00 -> CHECK_CONDITION",
                                        "3B 07 00 00 80 00 00 20 00 00 -> GOOD"}));
    const std::vector<TracedCommand> ready = WithOpcode(trace.CommandsTo(device), 0x00);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.back().status, "GOOD");
}

// scsi_debug has no FORMAT UNIT (5/20/00); the sequence gets that far (TEST
// UNIT READY, READ(6) of block 772, MODE SENSE of page 00h, which it also
// refuses, so no MODE SELECT) and returns the device's CHECK CONDITION.
TEST(Maintenance, FormatIsRefusedWithTheDevicesAnswer)
{
    const KernelDevice device = DeviceOf(0, 0, 0);
    KernelTrace trace;
    EXPECT_EQ(ScsiFormatDrive(0, 0, 0), kCheckCondition);
    EXPECT_EQ(
        Shown(WithoutInquiries(trace.CommandsTo(device))),
        (std::vector<std::string>{"00 00 00 00 00 00 -> GOOD", "08 00 03 04 01 00 -> GOOD",
                                  "1A 08 00 00 FF 00 -> CHECK_CONDITION", "04 00 00 00 00 00 -> CHECK_CONDITION"}));
}

} // namespace
} // namespace veldrane::guest
