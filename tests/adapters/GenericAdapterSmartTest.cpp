/*
 * Checks how the generic adapter finds out whether a drive predicts its own failure, against a
 * simulated machine that logs each request. A full query asks for the version first, and only when
 * that succeeds with SMART present does it send the enable command and then the data read; the
 * answer comes from the cylinder registers. Inside a sequence begun by ProbeTarget, these controls
 * reuse the open handle until ReleaseTarget closes it. A small subclass opens up the single
 * command, so that each feature can be tied to its control code and reply size.
 */
#include "adapters/generic/GenericAdapter.h"

#include "api/PublicNumber.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::ExpectRequests;
using testing::ExpectRequestsOf;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;
using testing::RequestRow;
using testing::RequestsOf;

// The version call comes first. Of the two drive controls, kSend carries the features that return
// no sector (D8h, DAh), and kReceive those that return 512 bytes of data (D0h, D1h).
constexpr uint32_t kGetVersion = 0x74080;
constexpr uint32_t kSend = 0x7C084;
constexpr uint32_t kReceive = 0x7C088;

// IDE port 0: bus 0 a disk with SMART, one predicting a failure in the
// standard way (F4h/2Ch), one whose registers read C2h/4Fh, a removable disk;
// bus 1 a disk without SMART. SCSI port 1: a disk.
constexpr char kMachine[] = R"({"ports": [
  {"driver": "atapi", "buses": [
    {"devices": [
      {"target": 0, "type": "disk", "smart": true},
      {"target": 1, "type": "disk", "smart": {"failurePredicted": true}},
      {"target": 2, "type": "disk", "smart": {"cylinderLow": 194, "cylinderHigh": 79}},
      {"target": 3, "type": "disk", "removable": true, "smart": true}]},
    {"devices": [{"target": 0, "type": "disk"}]}]},
  {"driver": "aic78xx", "buses": [{"devices": [{"target": 0, "type": "disk"}]}]}]})";

// The drive command input records the library sends: buffer size 512, the
// feature, cylinder 4Fh/C2h, drive/head A0h, command B0h.
const char* const kEnable =
    "00 02 00 00 D8 00 00 4F C2 A0 B0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
// Differs from the enable record only in byte 4, the feature. The leading 00 02 00 00 is 512 with
// the low byte first.
const char* const kReadData =
    "00 02 00 00 D0 00 00 4F C2 A0 B0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

TEST(GenericAdapterSmart, QueryByCapabilityAndAnswer)
{
    struct Row {
        const char* what;
        uint32_t port;
        uint8_t channel;
        uint8_t target;
        uint32_t status;
        uint32_t state;
        std::vector<uint32_t> codes;
    } rows[] = {
        {"SMART drive", 0, 0, 0, 0, 1, {kGetVersion, kSend, kReceive}},
        // A drive whose threshold is exceeded answers cylinder low/high F4h/2Ch;
        // any other register pair, the swapped no-failure pair C2h/4Fh too, is
        // no predicted failure.
        {"failure predicted (F4h/2Ch)", 0, 0, 1, 0, 2, {kGetVersion, kSend, kReceive}},
        {"registers C2h/4Fh", 0, 0, 2, 0, 1, {kGetVersion, kSend, kReceive}},
        {"IDE drive without SMART", 0, 1, 0, 0, 0, {kGetVersion}},
        {"SCSI drive: the version call fails", 1, 0, 0, 0, 0, {kGetVersion}},
        {"removable drive", 0, 0, 3, 0x100703, 0, {}},
    };
    for (const Row& row : rows) {
        auto machine = MachineFor(kMachine);
        auto library = LibraryOver(machine);
        GenericAdapter adapter(library->Context(), row.port, 0xC000);
        machine->ClearLog();
        // No row expects 9, so a query that left the state unset would be noticed, also where it
        // is refused.
        uint32_t state = 9;
        EXPECT_EQ(PublicNumber(adapter.QuerySmart(row.channel, row.target, &state)), row.status) << row.what;
        EXPECT_EQ(state, row.state) << row.what;

        // One open for the drive, then the controls of the row: the version
        // call reads 24 bytes, a drive command sends 32 and reads 544.
        SCOPED_TRACE(row.what);
        std::vector<RequestRow> expected;
        // The removable drive has no codes, and then no open is expected either: it is refused
        // before the host is asked.
        if (!row.codes.empty()) expected.push_back({.operation = Operation::Open});
        for (uint32_t code : row.codes) {
            const bool version = code == kGetVersion;
            expected.push_back({.operation = Operation::Control,
                                .code = code,
                                .inSize = version ? 0u : 32u,
                                .outSize = version ? 24u : 544u});
        }
        // The filter leaves out the closes, so the count of open handles at the end of the loop is
        // what shows that the handle was given back.
        ExpectRequestsOf(*machine, {Operation::Open, Operation::Control}, expected);
        std::vector<sim::Request> controls = RequestsOf(*machine, Operation::Control);
        // Only a query that ran to its end has three controls. The enable must come before the
        // data read.
        if (controls.size() == 3) {
            EXPECT_EQ(Hex(controls[1].input), kEnable);
            EXPECT_EQ(Hex(controls[2].input), kReadData);
        }
        EXPECT_EQ(machine->OpenHandleCount(), 0u) << row.what;
    }
}

TEST(GenericAdapterSmart, InsideAMaintenanceSequenceTheHandleIsShared)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    GenericAdapter adapter(library->Context(), 0, 0xC000);
    // Opens the drive's handle and keeps it. Clearing the log afterwards removes that open, so the
    // lists below begin with the query's own requests.
    ASSERT_EQ(adapter.ProbeTarget(0, 0), status::kOk);
    machine->ClearLog();
    uint32_t state = 0;
    EXPECT_EQ(adapter.QuerySmart(0, 0, &state), status::kOk);
    EXPECT_EQ(state, 1u);
    const RequestRow control{.operation = Operation::Control};
    // The whole log is compared, so a second open or an early close between the controls would
    // fail here.
    ExpectRequests(*machine, {control, control, control});
    EXPECT_EQ(adapter.ReleaseTarget(), status::kOk);
    ExpectRequests(*machine,
                   {control, control, control, {.operation = Operation::Close, .path = "\\\\.\\PhysicalDrive0"}});
}

// Exposes the single SMART command.
class SmartCommandProbe : public GenericAdapter {
public:
    using GenericAdapter::GenericAdapter;
    using GenericAdapter::SmartCommand;
};

TEST(GenericAdapterSmart, SingleCommandsByFeature)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    SmartCommandProbe adapter(library->Context(), 0, 0xC000);
    machine->ClearLog();
    // The feature is looked up before the drive is opened, which is why the log stays empty.
    EXPECT_EQ(adapter.SmartCommand(0, 0, 0xB0), status::kInvalidFunction) << "a feature the table lacks";
    EXPECT_TRUE(machine->Log().empty());

    // Sizes of the replies: 16 bytes of header alone, 24 with 8 register bytes, and 528 with a
    // sector of 512.
    struct Row {
        uint8_t feature;
        uint32_t code;
        uint32_t returned;
    } rows[] = {{0xD8, kSend, 16}, {0xDA, kSend, 24}, {0xD1, kReceive, 528}, {0xD0, kReceive, 528}};
    for (const Row& row : rows) {
        machine->ClearLog();
        uint32_t returned = 0;
        // Target 1 is the drive that predicts a failure; its register pair turns up in the buffer
        // checked after the loop.
        EXPECT_EQ(adapter.SmartCommand(0, 1, row.feature, &returned), status::kOk) << int(row.feature);
        EXPECT_EQ(returned, row.returned) << int(row.feature);
        SCOPED_TRACE(::testing::Message() << "feature " << int(row.feature));
        ExpectRequests(*machine, {
                                     {.operation = Operation::Open, .path = "\\\\.\\PhysicalDrive1"},
                                     {.operation = Operation::Control, .code = row.code},
                                     {.operation = Operation::Close, .path = "\\\\.\\PhysicalDrive1"},
                                 });
        std::vector<sim::Request> controls = RequestsOf(*machine, Operation::Control);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(controls[0].input.at(4), row.feature);
    }
    // The reply overwrote the start of the transfer buffer.
    const uint8_t* raw = adapter.GetBuffer(0) - 160;
    EXPECT_EQ(Hex(raw + 4, 8), "00 00 00 F4 2C A0 50 00");
}

} // namespace
} // namespace veldrane
