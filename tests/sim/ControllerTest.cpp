// The controller of a port: its family, and what a port without one does.
#include <string>

#include <gtest/gtest.h>

#include "common/Status.h"
#include "sim/DeviceTestCalls.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::CallDevice;
using testing::GetLe32;
using testing::Reply;
using ::veldrane::testing::MachineFor;

// Builds machines whose port 0 has a controller of a chosen family and whose port 1 has none,
// sends control codes to both and compares the replies. ControllerMachine writes the JSON,
// MachineFor makes a machine of it, and CallDevice carries one request to a device path. Port 1
// holds the same kind of disk, so a difference between the ports comes from the controller or the
// driver.
constexpr uint32_t kSmartGetVersion = 0x74080;
constexpr uint32_t kControllerMiniport = 0x4D008;

// Port 0 of every family in turn, with one disk; port 1 without a controller.
std::string ControllerMachine(const std::string& family)
{
    // The family lands between the quotes that end and begin the raw strings: "ide" gives
    // {"family": "ide"}.
    return R"({"ports": [
      {"driver": "vendorsys", "controller": {"family": ")" +
           family + R"("},
       "buses": [{"devices": [{"target": 0, "type": "disk"}]}]},
      {"driver": "aic78xx", "buses": [{"devices": [{"target": 0, "type": "disk"}]}]}]})";
}

TEST(Controller, EveryFamilyIsReadAndItsDisksKeepTheirPaths)
{
    for (const char* family : {"scsi", "ide", "fiber", "ami", "mylex", "idac"}) {
        auto machine = MachineFor(ControllerMachine(family));
        ASSERT_TRUE(machine) << family;
        for (const char* path : {"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive1"}) {
            Reply reply = CallDevice(*machine, path, 0x41018, {}, 8);
            EXPECT_EQ(reply.result, status::kOk) << family << " " << path;
        }
    }
}

TEST(Controller, AnIdeControllerMakesItsDevicesIdeWhateverItsDriver)
{
    struct Row {
        const char* family;
        const char* path;
        Status result;
        uint32_t capabilities;
    } rows[] = {
        {"ide", "\\\\.\\PhysicalDrive0", status::kOk, 1},               // ATA identify
        {"scsi", "\\\\.\\PhysicalDrive0", status::kInvalidFunction, 0}, // a SCSI disk answers no SMART
        {"ide", "\\\\.\\PhysicalDrive1", status::kInvalidFunction, 0},  // the port without a controller
    };
    for (const Row& row : rows) {
        auto machine = MachineFor(ControllerMachine(row.family));
        ASSERT_TRUE(machine);
        Reply reply = CallDevice(*machine, row.path, kSmartGetVersion, {}, 24);
        EXPECT_EQ(reply.result, row.result) << row.family << " " << row.path;
        // Capabilities sit at byte 4 of a successful reply; the 0 in the refused rows is filler
        // and is not compared.
        if (row.result.Ok()) {
            EXPECT_EQ(GetLe32(reply.out, 4), row.capabilities) << row.family;
        }
    }
}

TEST(Controller, MiniportRequestsAreRefusedUntilAFamilyAnswersThem)
{
    auto machine = MachineFor(ControllerMachine("idac"));
    ASSERT_TRUE(machine);
    const ByteVector request(28, 0);
    for (const char* port : {"\\\\.\\SCSI0:", "\\\\.\\SCSI1:"}) {
        Reply reply = CallDevice(*machine, port, kControllerMiniport, request, 64);
        EXPECT_EQ(reply.result, status::kInvalidFunction) << port;
        EXPECT_EQ(reply.returned, 0u) << port;
    }
    // Bits 14 and 15 of a control code hold the access it needs. In 0x4D008 both are set, read and
    // write, so a read-only handle gets kAccessDenied instead of the kInvalidFunction seen above.
    Reply readOnly = CallDevice(*machine, "\\\\.\\SCSI0:", kControllerMiniport, request, 64, kGenericRead);
    EXPECT_EQ(readOnly.result, status::kAccessDenied) << "the miniport code asks for read and write access";
}

} // namespace
} // namespace veldrane::sim
