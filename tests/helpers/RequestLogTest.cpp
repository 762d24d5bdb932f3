/*
 * Tests the helpers that compare a simulated machine's request log with a list of expected rows.
 * Each test builds a Logged, whose constructor leaves the same five requests in the log, then
 * compares them with rows that fit or are wrong in one chosen way. The wrong cases run inside
 * EXPECT_NONFATAL_FAILURE, which wants exactly one non-fatal failure containing the given text, so
 * a helper has to gather its whole report into a single failure.
 */
#include "support/RequestLog.h"

#include "adapters/generic/GenericAdapter.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace veldrane {
namespace {

using sim::DataDirection;
using sim::Operation;
using testing::ExpectRequests;
using testing::ExpectRequestsOf;
using testing::RequestRow;

// One disk behind port 0 (PhysicalDrive0).
constexpr char kOneDisk[] = R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [
    {"devices": [{"target": 0, "type": "disk", "capacityBlocks": 1000}]}]}]})";

// A machine whose log holds, after an INQUIRY through the generic adapter, one
// sleep and one drive type question: open, control, close, sleep, drive-type.
struct Logged {
    // Declared before library because members are initialised in this order and LibraryOver needs
    // the machine.
    std::shared_ptr<sim::Machine> machine = testing::MachineFor(kOneDisk);
    std::unique_ptr<Library> library = testing::LibraryOver(machine);

    Logged()
    {
        GenericAdapter adapter(library->Context(), 0, 0xC000);
        // Drops whatever was logged up to here, so that the open made for the INQUIRY is request
        // 0.
        machine->ClearLog();
        // The allocation length 36 is 0x24, the fifth byte of the command text in kInquiry.
        const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
        EXPECT_EQ(adapter.CommandIn(0, 0, inquiry, sizeof inquiry), status::kOk);
        machine->Sleep(5);
        machine->DriveType("C:\\");
    }
};

const RequestRow kOpen{.operation = Operation::Open, .path = "\\\\.\\PhysicalDrive0"};
// A row is compared only in the fields it sets: this one names no path, yet matches a control
// request that has one.
const RequestRow kInquiry{
    .operation = Operation::Control, .code = 0x4D004, .cdb = "12 00 00 00 24 00", .direction = DataDirection::In};
const RequestRow kClose{.operation = Operation::Close, .path = "\\\\.\\PhysicalDrive0"};
const RequestRow kSleep{.operation = Operation::Sleep};
const RequestRow kDriveType{.operation = Operation::DriveType, .path = "C:\\"};

TEST(ExpectRequests, TheWholeLogInOrderPasses)
{
    Logged s;
    ExpectRequests(*s.machine, {kOpen, kInquiry, kClose, kSleep, kDriveType});
    ExpectRequestsOf(*s.machine, {Operation::Open, Operation::Close}, {kOpen, kClose});
}

TEST(ExpectRequests, ReportsMissingExtraAndOutOfOrderRequests)
{
    Logged s;
    // Differs from the logged command only in the allocation length, 0x60 instead of 0x24, so row
    // 1 finds no request.
    const RequestRow otherCdb{.operation = Operation::Control, .cdb = "12 00 00 00 60 00"};
    const RequestRow written{.operation = Operation::Control, .direction = DataDirection::Out};
    const RequestRow otherPath{.operation = Operation::Open, .path = "\\\\.\\SCSI0:"};
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {kOpen, kInquiry, kClose, kSleep}),
                            "extra: request 4 (drive-type path=\"C:\\\")");
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {kOpen, kInquiry, kClose, kSleep, kDriveType, kSleep}),
                            "missing: row 5 (sleep)");
    // Rows and requests both count from 0. The drive-type row stands at 3 but its request at 4, as
    // the sleep came first; both exist, so the order is reported rather than a missing row.
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {kOpen, kInquiry, kClose, kDriveType, kSleep}),
                            "out of order: row 3 (drive-type path=\"C:\\\") is request 4");
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {kOpen, otherCdb, kClose, kSleep, kDriveType}),
                            "missing: row 1 (control cdb=[12 00 00 00 60 00])");
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {kOpen, written, kClose, kSleep, kDriveType}),
                            "extra: request 1 (control path=\"\\\\.\\PhysicalDrive0\" direction=in)");
    // Only opens are compared here, so the one logged open is set against a row with another path.
    EXPECT_NONFATAL_FAILURE(ExpectRequestsOf(*s.machine, {Operation::Open}, {otherPath}),
                            "missing: row 0 (open path=\"\\\\.\\SCSI0:\")");
    EXPECT_NONFATAL_FAILURE(ExpectRequestsOf(*s.machine, {Operation::Open}, {}), "extra: request 0 (open");
}

TEST(ExpectRequests, TheMessageListsTheRowsAndTheLog)
{
    Logged s;
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {kOpen, kClose}),
                            "rows:\n"
                            "  0: open path=\"\\\\.\\PhysicalDrive0\"\n"
                            "  1: close path=\"\\\\.\\PhysicalDrive0\"\n"
                            "requests:\n  0: open path=\"\\\\.\\PhysicalDrive0\"\n"
                            "  1: control path=\"\\\\.\\PhysicalDrive0\"\n");
    // Row 3 is the drive type question, so the text "3: sleep" can only come from the list of
    // requests.
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {kOpen, kInquiry, kClose, kDriveType}),
                            "  2: close path=\"\\\\.\\PhysicalDrive0\"\n  3: sleep\n");
    EXPECT_NONFATAL_FAILURE(ExpectRequestsOf(*s.machine, {Operation::Control}, {kOpen}),
                            "requests of control:\n  0: control path=\"\\\\.\\PhysicalDrive0\"\n");
}

// A log that had to let its oldest requests go is no whole log to compare.
TEST(ExpectRequests, ALogThatDroppedRequestsFails)
{
    Logged s;
    // Keeping 2 of the 5 requests drops 3. The rows below match the two that remain, so the
    // failure comes from the dropped ones alone.
    s.machine->KeepRequests(2);
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {kSleep, kDriveType}), "dropped its 3 oldest requests");
    EXPECT_NONFATAL_FAILURE(testing::CommandsSent(*s.machine), "dropped its 3 oldest requests");
}

TEST(ExpectRequests, UnreadableCommandTextFails)
{
    Logged s;
    // Three digits leave the last byte half written, which the hex reader refuses.
    const RequestRow broken{.operation = Operation::Control, .cdb = "12 0"};
    EXPECT_NONFATAL_FAILURE(ExpectRequests(*s.machine, {broken}), "hex text needs pairs of hex digits");
}

} // namespace
} // namespace veldrane
