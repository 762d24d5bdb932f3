/*
 * Checks the opening, control and release of device handles, and the reading of inquiry data that
 * a port driver has cached, against a simulated machine built from JSON. The code under test gets
 * the machine as a Host, while the tests read its request log and its number of open handles.
 * ReadCachedInquiry allocates its reply buffer, opens the port, sends one control request, closes
 * the port and copies the wanted target's bytes out. Results are therefore judged both by status
 * and by what reached the host.
 */
#include "adapters/DeviceHandle.h"

#include "api/PublicNumber.h"
#include "sim/Machine.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::ExpectRequests;
using testing::ExpectRequestsOf;
using testing::MachineFor;

// Target 5 exists at LUN 1 alone and the disk has 96 inquiry bytes, more than the 36 one test asks
// for; the tests below depend on both.
constexpr char kTwoBusPort[] = R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [
    {"devices": [{"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "inquiryLength": 96},
                 {"target": 5, "lun": 1, "type": "cdrom", "vendor": "TOSHIBA", "product": "XM-6401TA",
                  "inquiryLength": 36}]},
    {"devices": [{"target": 2, "type": "tape", "vendor": "HP", "product": "C1537A"}]}]}]})";

TEST(DeviceHandle, ControlOnAClosedHandleNeverReachesTheHost)
{
    auto machine = MachineFor(kTwoBusPort);
    Host& host = *machine;
    DeviceHandle handle(host);
    uint8_t buffer[8];
    EXPECT_EQ(handle.Control(0x41018, buffer, 0, sizeof buffer), status::kDevNotExist);
    // An empty log shows that the handle refuses by itself, without passing an invalid handle on
    // to the host.
    EXPECT_TRUE(machine->Log().empty());
}

TEST(DeviceHandle, FailedOpenLeavesItClosed)
{
    auto machine = MachineFor(kTwoBusPort);
    Host& host = *machine;
    DeviceHandle handle(host);
    EXPECT_EQ(handle.Open("\\\\.\\PhysicalDrive9", kAccessRead | kAccessWrite), status::kFileNotFound);
    EXPECT_FALSE(handle.IsOpen());
    // Closing a handle that is not open counts as success, so callers need not track whether Open
    // worked.
    EXPECT_EQ(handle.Close(), status::kOk);
}

TEST(DeviceHandle, OpenAsksForTheAccessOfTheFlagsAndCloseReleases)
{
    auto machine = MachineFor(kTwoBusPort);
    Host& host = *machine;
    {
        DeviceHandle handle(host);
        ASSERT_EQ(handle.Open("\\\\.\\SCSI0:", 0), status::kOk);
        EXPECT_STREQ(handle.Path(), "\\\\.\\SCSI0:");
        DeviceHandle other(host);
        ASSERT_EQ(other.Open("\\\\.\\SCSI0:", kAccessRead | kAccessWrite), status::kOk);
        // The second open succeeds while the first is still held, so two handles to one port can
        // coexist.
        EXPECT_EQ(machine->OpenHandleCount(), 2u);
    }
    EXPECT_EQ(machine->OpenHandleCount(), 0u); // destruction closes
    // Compares the Open requests alone, leaving out the closes from the destructors. Flags of 0
    // ask for no access, and the read and write flags become the generic read and write rights.
    ExpectRequestsOf(*machine, {Operation::Open},
                     {{.operation = Operation::Open, .access = 0},
                      {.operation = Operation::Open,
                       .access = kGenericRead | kGenericWrite,
                       .share = kShareRead | kShareWrite,
                       .disposition = kOpenExisting}});
}

TEST(ReadCachedInquiry, AsksThePortAndCopiesTheTargetsData)
{
    auto machine = MachineFor(kTwoBusPort);
    Host& host = *machine;
    Allocator memory;
    // Filled with 0xEE and longer than the 36 bytes requested, so a write past the requested
    // length would show at index 36.
    std::vector<uint8_t> data(240, 0xEE);
    ASSERT_EQ(ReadCachedInquiry(host, memory, 0, 0, 0, data.data(), 36), status::kOk);
    // Inquiry data holds the vendor in bytes 8 to 15, padded with spaces, hence the blank after
    // the seven letters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&data[8]), 8), "SEAGATE ");
    EXPECT_EQ(data[36], 0xEE); // 36 of 96 cached bytes
    EXPECT_EQ(machine->OpenHandleCount(), 0u);

    ExpectRequests(*machine,
                   {
                       {.operation = Operation::Open, .path = "\\\\.\\SCSI0:", .access = kGenericRead | kGenericWrite},
                       {.operation = Operation::Control, .code = 0x4100C, .inSize = 0, .outSize = 16384},
                       {.operation = Operation::Close},
                   });
}

TEST(ReadCachedInquiry, Outcomes)
{
    auto machine = MachineFor(kTwoBusPort);
    Host& host = *machine;
    Allocator memory;
    struct Row {
        uint32_t port, bus, target, length;
        uint32_t expected;
        // Byte 0 of inquiry data carries the device type, 5 for a CD-ROM and 1 for a tape. In the
        // failing rows 0 is the prefilled value, which must survive.
        uint8_t firstByte;
    } rows[] = {
        {0, 0, 5, 240, 0, 5},    // listed with LUN 1 only: that LUN's data
        {0, 1, 2, 240, 0, 1},    // the tape on bus 1
        {0, 0, 3, 240, 55, 0},   // not listed
        {0, 2, 0, 240, 1200, 0}, // a bus beyond the cache
        {1, 0, 0, 240, 2, 0},    // no such port device
        {256, 1, 2, 240, 0, 1},  // only the low 8 bits of the port number count
    };
    // Port 256 is 0x100, whose low 8 bits are 0, so the last row reaches the same tape as the
    // second one.
    for (const Row& row : rows) {
        // A new zeroed buffer for each row keeps one row's data from passing as the next one's.
        std::vector<uint8_t> data(240, 0);
        EXPECT_EQ(PublicNumber(ReadCachedInquiry(host, memory, row.port, row.bus, row.target, data.data(), row.length)),
                  row.expected)
            << row.port << ":" << row.bus << ":" << row.target;
        EXPECT_EQ(data[0], row.firstByte) << row.port << ":" << row.bus << ":" << row.target;
    }
    // Covers the failing rows too: a port that was opened must be closed on the error paths as
    // well.
    EXPECT_EQ(machine->OpenHandleCount(), 0u);
}

TEST(ReadCachedInquiry, WithoutMemoryNothingIsOpened)
{
    auto machine = MachineFor(kTwoBusPort);
    Host& host = *machine;
    Allocator memory;
    memory.RefuseAfter(0);
    uint8_t data[36];
    // The buffer is allocated before the port is opened, so this failure leaves no handle to
    // close. The status is kNotEnoughMemory, not the kNoMemory that ArrayConfig gives.
    EXPECT_EQ(ReadCachedInquiry(host, memory, 0, 0, 0, data, sizeof data), status::kNotEnoughMemory);
    EXPECT_TRUE(machine->Log().empty());
}

TEST(ReadCachedInquiry, MalformedCacheFromThePort)
{
    // One bus whose first entry offset points far outside the reply.
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "inquiryCache": {"hex":
        "01 00 00 00  03 07 00 00  00 10 00 00"}}]})");
    Host& host = *machine;
    Allocator memory;
    uint8_t data[36];
    // The offset comes from the port's reply, so it has to be checked against the reply's size
    // before it is followed; a bad one ends in an ordinary status.
    EXPECT_EQ(ReadCachedInquiry(host, memory, 0, 0, 0, data, sizeof data), status::kDevNotExist);
}

} // namespace
} // namespace veldrane
