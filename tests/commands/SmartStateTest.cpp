/*
 * Checks how a drive's SMART state is found in up to three stages: the list of supported log
 * pages, then page 2Fh if it is listed, then the adapter family's own query if the page gave no
 * usable exception. The state is 0 for no answer, 1 for no failure predicted and 2 for failure
 * predicted. The command log matters as much as the state, since it shows which stage answered.
 * One table goes through GetSmartState with simulated disks; the tests with a ReplyAdapter call
 * ReadSmartState directly.
 */
#include "commands/SmartState.h"

#include "DriveFixture.h"
#include "ReplyAdapter.h"
#include "api/PublicNumber.h"
#include "scsi/Layout.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::BytesFromHex;
using testing::Commands;
using testing::DeviceCommands;
using testing::kSmartReceiveCall;
using testing::kSmartSendCall;
using testing::kSmartVersionCall;
using testing::kSupportedPages;
using testing::OnePort;
using testing::Reply;
using testing::ReplyAdapter;

// LOG SENSE with 6Fh in byte 2: page control 01b over page 2Fh, with room for 01FFh, 511 bytes.
constexpr char kExceptionsPage[] = "4D 00 6F 00 00 00 00 01 FF 00";
// 9 lies outside the states 0 to 2, so it survives only if nothing was written.
constexpr uint32_t kUntouchedState = 9;

TEST(SmartState, FromThePageTheSenseOrTheFamily)
{
    // The disk is target 2 of the port; its description follows the target.
    const char* const list = kSupportedPages;
    const char* const page = kExceptionsPage;
    const char* const version = kSmartVersionCall;
    const char* const send = kSmartSendCall;
    const char* const receive = kSmartReceiveCall;
    // In the page the exception's two codes are bytes 8 and 9, behind a 4-byte page header and a
    // 4-byte parameter header: 5Dh there gives state 2, 00h/00h gives 1. ILLEGAL REQUEST to the
    // list or the page passes the question on to the family, while BUSY or a host error on the
    // list ends the call with that status and no state.
    struct Row {
        const char* what;
        const char* driver;
        const char* disk;
        uint32_t status;
        uint32_t state;
        Commands commands;
    } rows[] = {
        {"no page 2Fh, no SMART path: no answer", "aic78xx", R"("type": "disk")", 0, 0, {list, version}},
        {"threshold exceeded, 5Dh/10h",
         "aic78xx",
         R"("type": "disk", "logPages": {"0x2F": "2F 00 00 08 00 00 03 04 5D 10 28 00"})",
         0,
         2,
         {list, page}},
        {"no exception, 00h/00h",
         "aic78xx",
         R"("type": "disk", "logPages": {"0x2F": "2F 00 00 08 00 00 03 04 00 00 28 00"})",
         0,
         1,
         {list, page}},
        {"a page too short for the exception: the family decides",
         "aic78xx",
         R"("type": "disk", "logPages": {"0x2F": "2F 00 00 04 00 00 03 00"})",
         0,
         0,
         {list, page, version}},
        {"page 2Fh listed but refused with ILLEGAL REQUEST: the family decides",
         "aic78xx",
         R"("type": "disk", "logPages": {"0x00": "00 00 00 02 00 2F"})",
         0,
         0,
         {list, page, version}},
        {"IDE disk answering LOG SENSE without page 2Fh",
         "atapi",
         R"("type": "disk", "smart": true)",
         0,
         1,
         {list, version, send, receive}},
        {"IDE disk refusing LOG SENSE, failure predicted",
         "atapi",
         R"("type": "disk", "smart": {"failurePredicted": true},
            "faults": [{"opcode": "0x4D", "sense": {"key": 5, "asc": 32}}])",
         0,
         2,
         {list, version, send, receive}},
        {"IDE disk refusing LOG SENSE, no failure",
         "atapi",
         R"("type": "disk", "smart": true, "faults": [{"opcode": "0x4D", "sense": {"key": 5, "asc": 32}}])",
         0,
         1,
         {list, version, send, receive}},
        {"supported pages answered BUSY",
         "aic78xx",
         R"("type": "disk", "faults": [{"opcode": "0x4D", "busy": true}])",
         8,
         kUntouchedState,
         {list}},
        {"supported pages failing in the host",
         "aic78xx",
         R"("type": "disk", "faults": [{"opcode": "0x4D", "hostError": 31}])",
         31,
         kUntouchedState,
         {list}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OnePort drives(std::string(R"({"target": 2, )") + row.disk + "}", row.driver);
        uint32_t state = kUntouchedState;
        EXPECT_EQ(PublicNumber(drives.library->GetSmartState(0, 0, 2, &state)), row.status);
        EXPECT_EQ(state, row.state);
        EXPECT_EQ(DeviceCommands(*drives.machine), row.commands);
        // The handles must be closed on each path, those that end at the failed list as well as
        // those that go on to the family's calls.
        EXPECT_EQ(drives.machine->OpenHandleCount(), 0u);
    }
}

// A null pointer drops only the answer: the list and the page are still read and the status is
// still returned.
TEST(SmartState, WithoutAnOutPointer)
{
    OnePort drives(R"({"target": 0, "type": "disk", "logPages": {"0x2F": "2F 00 00 08 00 00 03 04 5D 10 28 00"}})");
    EXPECT_EQ(PublicNumber(drives.library->GetSmartState(0, 0, 0, nullptr)), 0u);
    EXPECT_EQ(DeviceCommands(*drives.machine), (Commands{kSupportedPages, kExceptionsPage}));
}

// Answers of page 2Fh that the simulated devices do not give: CHECK CONDITION
// to the page alone, short sense data, other parameters. The supported pages
// list names the page each time; the family's answer is 1.
TEST(SmartState, PageAnswersAndTheirSense)
{
    const std::vector<uint8_t> list = BytesFromHex("00 00 00 02 00 2F");
    const std::vector<uint8_t> fixed5D = BytesFromHex("70 00 01 00 00 00 00 0A 00 00 00 00 5D 10 00 00 00 00");
    // Fixed format sense has its ASC in byte 12 and its ASCQ in byte 13. Keeping 13 bytes leaves
    // 5Dh in place but removes the ASCQ, and half a code must not count as an exception.
    const std::vector<uint8_t> cut13(fixed5D.begin(), fixed5D.begin() + 13);
    const Commands pageOnly = {kSupportedPages, kExceptionsPage};
    const Commands askedFamily = {kSupportedPages, kExceptionsPage, "QuerySmart"};
    // Sense counts only with CHECK CONDITION; under BUSY the same 5Dh/10h is ignored. Descriptor
    // sense (72h) has its codes in bytes 2 and 3 instead of 12 and 13. A failure of the page alone
    // is not returned: the family is asked and the status stays good.
    struct Row {
        const char* what;
        Reply page;
        uint32_t state;
        Commands sent;
    } rows[] = {
        {"CHECK CONDITION with sense 5Dh/10h", {scsi::kCheckCondition, {}, fixed5D}, 2, pageOnly},
        {"descriptor sense 5Dh/01h", {scsi::kCheckCondition, {}, BytesFromHex("72 01 5D 01 00 00 00 00")}, 2, pageOnly},
        {"sense cut before its ASCQ", {scsi::kCheckCondition, {}, cut13}, 1, askedFamily},
        {"sense of another code",
         {scsi::kCheckCondition, {}, BytesFromHex("70 00 05 00 00 00 00 0A 00 00 00 00 24 00")},
         1,
         askedFamily},
        {"BUSY, whatever the sense", {Status::Device(0x08), {}, fixed5D}, 1, askedFamily},
        {"first parameter other than 0000h",
         {status::kOk, BytesFromHex("2F 00 00 08 00 01 03 04 5D 10 28 00"), {}},
         1,
         askedFamily},
        {"another page", {status::kOk, BytesFromHex("2E 00 00 08 00 00 03 04 5D 10 28 00"), {}}, 1, askedFamily},
        {"an exception FFh/FFh is an answer",
         {status::kOk, BytesFromHex("2F 00 00 06 00 00 03 02 FF FF"), {}},
         1,
         pageOnly},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto library = testing::LibraryOver(testing::MachineFor("{}"));
        ReplyAdapter adapter(library->Context());
        adapter.replies[ReplyAdapter::Key(0x4D, 0x00)] = Reply{status::kOk, list, {}};
        // The adapter looks replies up by the page code without the page control bits: 6Fh masked
        // with 3Fh is 2Fh, the key used here.
        adapter.replies[ReplyAdapter::Key(0x4D, 0x2F)] = row.page;
        // The family's 1 equals the page's own "no failure", so in the FFh/FFh row only the
        // missing QuerySmart entry proves that the page answered.
        adapter.smartState = 1;
        uint32_t state = kUntouchedState;
        EXPECT_EQ(ReadSmartState(adapter, 0, 1, &state), status::kOk);
        EXPECT_EQ(state, row.state);
        EXPECT_EQ(adapter.sent, row.sent);
    }
}

TEST(SmartState, AFailingFamilyQueryIsReturned)
{
    auto library = testing::LibraryOver(testing::MachineFor("{}"));
    ReplyAdapter adapter(library->Context());
    // The list names page 00h alone, so page 2Fh is skipped and the family is asked at once.
    adapter.replies[ReplyAdapter::Key(0x4D, 0x00)] = Reply{status::kOk, BytesFromHex("00 00 00 01 00"), {}};
    // QuerySmart hands over this 2 even though it fails. The caller's state must still be
    // untouched, which shows that the value of a failed query is not passed on.
    adapter.smartState = 2;
    adapter.smartStatus = status::kAccessDenied;
    uint32_t state = kUntouchedState;
    EXPECT_EQ(ReadSmartState(adapter, 0, 1, &state), status::kAccessDenied);
    EXPECT_EQ(state, kUntouchedState);
}

} // namespace
} // namespace veldrane
