// A device's readiness over virtual time: becoming ready after power-on, and
// not ready while a format runs, with its progress in the sense data.
#include <gtest/gtest.h>

#include "common/Status.h"
#include "sim/CommandSteps.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::CallDevice;
using testing::Progress;
using testing::RunSteps;
using testing::Sense;
using ::veldrane::testing::MachineFor;

const ByteVector kReadinessTestUnitReady = {0x00, 0, 0, 0, 0, 0};
// Asks for 18 bytes, the size of the fixed-format sense the steps compare with.
const ByteVector kReadinessRequestSense = {0x03, 0, 0, 0, 18, 0};
const ByteVector kInquiry = {0x12, 0, 0, 0, 36, 0};
const ByteVector kReadinessReadCapacity = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Page code 3Fh asks for all mode pages and bit 08h leaves out block descriptors. These disks
// describe no pages, so the answer is a bare 4-byte header whose first byte, 3, counts the bytes
// after it.
const ByteVector kModeSenseAll = {0x1A, 0x08, 0x3F, 0, 0xFF, 0};
// Reads one block at 0x0304, which is 772 and so inside both the 1000-block and the 2000-block
// disks here. A refusal is then due to readiness, not to the address.
const ByteVector kRead6 = {0x08, 0, 0x03, 0x04, 1, 0};
const ByteVector kFormat = {0x04, 0, 0, 0, 0, 0};
// Bit 10h in byte 1 announces a parameter list. IMMED is in that list, so the plain format above
// cannot ask for it.
const ByteVector kFormatWithList = {0x04, 0x10, 0, 0, 0, 0};

// The drive geometry request of the host. It is answered with the 24 bytes the calls below make
// room for, and it fails while the disk is not ready.
constexpr uint32_t kDriveGeometry = 0x70000;

TEST(Readiness, BecomingReadyUntilItsTimeThenReady)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 1000, "readiness": {"becomingReadySeconds": 30}}]}]}]})");
    ASSERT_TRUE(machine);
    const ByteVector becomingReady = Sense(2, 0x04, 0x01);
    // The number after a step's label is the milliseconds that pass before its command: 29999 and
    // then 1 make exactly the 30 seconds, and at that moment the disk is ready. The first REQUEST
    // SENSE takes the sense kept from the failed command; the second finds none kept and reports
    // the state itself, which is why the same command is sent twice.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"at power-on", 0, kReadinessTestUnitReady, {}, 0, 2, becomingReady},
                 {"the sense of that command", 0, kReadinessRequestSense, {}, 18, 0, {}, becomingReady},
                 {"the state itself, with no sense kept", 0, kReadinessRequestSense, {}, 18, 0, {}, becomingReady},
                 {"INQUIRY is answered", 0, kInquiry, {}, 36, 0, {}},
                 {"MODE SENSE is answered", 0, kModeSenseAll, {}, 255, 0, {}, ByteVector{3, 0, 0, 0}},
                 {"no capacity yet", 0, kReadinessReadCapacity, {}, 8, 2, becomingReady},
                 {"a millisecond before", 29999, kReadinessTestUnitReady, {}, 0, 2, becomingReady},
                 {"ready", 1, kReadinessTestUnitReady, {}, 0, 0, {}},
                 {"nothing to report", 0, kReadinessRequestSense, {}, 18, 0, {}, Sense(0, 0, 0)},
             });
}

TEST(Readiness, TheHostsSleepMovesTheDevicesClockAndTheGeometryWaitsForIt)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 1000, "readiness": {"becomingReadySeconds": 2}}]}]}]})");
    ASSERT_TRUE(machine);
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", kDriveGeometry, {}, 24).result, status::kNotReady);
    // 2000 ms is exactly becomingReadySeconds, so the call after it also checks that the limit
    // itself counts as ready.
    machine->Sleep(2000);
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", kDriveGeometry, {}, 24).result, status::kOk);
}

TEST(Readiness, ADriveThatNeverBecomesReadyAnswersOnlyWhatNeedsNoMedium)
{
    auto machine = MachineFor(R"({"ports": [{"buses": [{"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 1000, "readiness": {"never": true}, "firmware": {}}]}]}]})");
    ASSERT_TRUE(machine);
    // Differs from the becoming-ready sense in the qualifier alone: 03h asks for manual
    // intervention, where 01h promises that waiting helps.
    const ByteVector manualIntervention = Sense(2, 0x04, 0x03);
    // Asks for log page 0, the list of supported pages. The expected answer is page 0 with a
    // length of 1 and a single entry, page 0 itself.
    const ByteVector logSensePages = {0x4D, 0, 0x40, 0, 0, 0, 0, 0, 0xFF, 0};
    const ByteVector defaultSelfTest = {0x1D, 0x04, 0, 0, 0, 0};
    // The description has a firmware section so that the refused download shows the readiness
    // check; a disk without one refuses WRITE BUFFER as an unknown command, 5/20h. The 86400000 ms
    // before the last step are 24 hours.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"at power-on", 0, kReadinessTestUnitReady, {}, 0, 2, manualIntervention},
                 {"the sense of that command", 0, kReadinessRequestSense, {}, 18, 0, {}, manualIntervention},
                 {"the state itself", 0, kReadinessRequestSense, {}, 18, 0, {}, manualIntervention},
                 {"INQUIRY is answered", 0, kInquiry, {}, 36, 0, {}},
                 {"MODE SENSE is answered", 0, kModeSenseAll, {}, 255, 0, {}, ByteVector{3, 0, 0, 0}},
                 {"LOG SENSE is answered", 0, logSensePages, {}, 255, 0, {}, ByteVector{0, 0, 0, 1, 0}},
                 {"no capacity", 0, kReadinessReadCapacity, {}, 8, 2, manualIntervention},
                 {"no reads", 0, kRead6, {}, 512, 2, manualIntervention},
                 {"no format", 0, kFormat, {}, 0, 2, manualIntervention},
                 {"no self-test", 0, defaultSelfTest, {}, 0, 2, manualIntervention},
                 {"no download", 0, {0x3B, 5, 0, 0, 0, 0, 0, 0, 4, 0}, {1, 2, 3, 4}, 0, 2, manualIntervention},
                 {"a day later still", 86400000, kReadinessTestUnitReady, {}, 0, 2, manualIntervention},
             });
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", kDriveGeometry, {}, 24).result, status::kNotReady);
}

// Disks and tapes are numbered apart: target 0 is PhysicalDrive0, the tape at target 1 is TAPE0,
// and the disk at target 2 is PhysicalDrive1. A format of 100 seconds makes each second one
// percent, which keeps the progress values easy to check.
constexpr const char* kFormatMachine = R"({"ports": [{"buses": [{"devices": [
    {"target": 0, "type": "disk", "capacityBlocks": 2000, "format": {"seconds": 100}},
    {"target": 1, "type": "tape", "capacityBlocks": 2000},
    {"target": 2, "type": "disk", "removable": true, "notReady": true, "capacityBlocks": 2000}]}]}]})";

TEST(Format, ImmediateFormatRunsOverVirtualTimeWithProgress)
{
    auto machine = MachineFor(kFormatMachine);
    ASSERT_TRUE(machine);
    // The 4-byte list header: bit 02h in byte 1 is IMMED, and bytes 2-3 give a defect list length
    // of 0, so nothing follows it.
    const ByteVector immediate = {0x00, 0x02, 0x00, 0x00};
    // Progress counts in 65536ths: after 25 of 100 seconds it is 0x4000, after 75 it is 0xC000,
    // and 25 seconds later the disk is ready. The sense kept from a failed command is a snapshot,
    // so the first REQUEST SENSE still shows 0 after 25 seconds and the next shows the present
    // state. Unlike a disk that is becoming ready, a formatting disk refuses MODE SENSE too.
    RunSteps(
        *machine, "\\\\.\\PhysicalDrive0",
        {
            {"a format without IMMED is done when its status comes", 0, kFormat, {}, 0, 0, {}},
            {"so the disk is ready", 0, kReadinessTestUnitReady, {}, 0, 0, {}},
            {"IMMED in the parameter list header", 0, kFormatWithList, immediate, 0, 0, {}},
            {"not ready: format in progress", 0, kReadinessTestUnitReady, {}, 0, 2, Progress(2, 0x04, 0x04, 0x0000)},
            {"the sense kept from that command, as it was then",
             25000,
             kReadinessRequestSense,
             {},
             18,
             0,
             {},
             Progress(2, 0x04, 0x04, 0x0000)},
            {"a quarter done now", 0, kReadinessRequestSense, {}, 18, 0, {}, Progress(2, 0x04, 0x04, 0x4000)},
            {"INQUIRY is answered", 0, kInquiry, {}, 36, 0, {}},
            {"MODE SENSE waits", 0, kModeSenseAll, {}, 255, 2, Progress(2, 0x04, 0x04, 0x4000)},
            {"reads wait", 0, kRead6, {}, 512, 2, Progress(2, 0x04, 0x04, 0x4000)},
            {"three quarters", 50000, kReadinessTestUnitReady, {}, 0, 2, Progress(2, 0x04, 0x04, 0xC000)},
            {"done", 25000, kReadinessTestUnitReady, {}, 0, 0, {}},
            {"the block the format check reads", 0, kRead6, {}, 512, 0, {}, ByteVector(512, 0)},
        });
}

TEST(Format, RefusedRequestsAndDevices)
{
    auto machine = MachineFor(kFormatMachine);
    ASSERT_TRUE(machine);
    const ByteVector parameterListLength = Sense(5, 0x1A);
    // The first list has 2 of the header's 4 bytes. The second announces 8 bytes of defects, but 4
    // follow the header. Both lists carry IMMED, so the final TEST UNIT READY would report a
    // format in progress had either been accepted.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"a header cut short", 0, kFormatWithList, {0x00, 0x02}, 0, 2, parameterListLength},
                 {"a defect list longer than what came",
                  0,
                  kFormatWithList,
                  {0x00, 0x02, 0x00, 0x08, 0, 0, 0, 0},
                  0,
                  2,
                  parameterListLength},
                 {"nothing started", 0, kReadinessTestUnitReady, {}, 0, 0, {}},
             });
    RunSteps(*machine, "\\\\.\\TAPE0", {{"a tape does not format", 0, kFormat, {}, 0, 2, Sense(5, 0x20)}});
    // PhysicalDrive1 is the removable disk marked notReady. It knows the command, unlike the tape,
    // and fails for want of a medium, 2/3Ah.
    RunSteps(*machine, "\\\\.\\PhysicalDrive1", {{"no medium to format", 0, kFormat, {}, 0, 2, Sense(2, 0x3A)}});
}

TEST(Format, TheGeometryIsNotReadyWhileFormatting)
{
    auto machine = MachineFor(kFormatMachine);
    ASSERT_TRUE(machine);
    RunSteps(*machine, "\\\\.\\PhysicalDrive0", {{"start", 0, kFormatWithList, {0x00, 0x02, 0x00, 0x00}, 0, 0, {}}});
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", kDriveGeometry, {}, 24).result, status::kNotReady);
    // The full length of the format, so the geometry is available at the very moment it ends.
    machine->AdvanceSeconds(100);
    EXPECT_EQ(CallDevice(*machine, "\\\\.\\PhysicalDrive0", kDriveGeometry, {}, 24).result, status::kOk);
}

} // namespace
} // namespace veldrane::sim
