// Low-level format: the steps that reach the drive, and the mode page fix-up's
// decisions from literal page bytes.
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "commands/FormatSequence.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"
#include "support/ScriptedAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::BytesFromHex;
using testing::CommandsSent;
using testing::DataSent;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;
using testing::OpenAdapterQuietly;
using testing::RequestsOf;

constexpr char kReady[] = "00 00 00 00 00 00";
// READ(6) of one block at 000304h, which is block 772, the block that the unreadable row makes
// fail.
constexpr char kCheckRead[] = "08 00 03 04 01 00";
// The 08h in byte 1 asks for no block descriptors, so the page starts right behind the 4-byte
// header. The allocation length FFh caps the reply at 255 bytes.
constexpr char kModeSense[] = "1A 08 00 00 FF 00";
constexpr char kFormat[] = "04 00 00 00 00 00";

// The text in `device` lands straight after the capacity value, so it must be empty or bring its
// own leading comma, or the JSON does not parse.
std::string DiskMachine(const std::string& device)
{
    return R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
      {"target": 1, "type": "disk", "capacityBlocks": 100000)" +
           device + "}]}]}]}";
}

// The flags are bit 08h in page byte 14 and bit 04h in byte 15; either one set leads to a MODE
// SELECT that clears both and keeps the other bits. In the second row F7 FF becomes F7 FB, and the
// list is 4 header bytes plus a 17-byte page, 21 or 15h. The list's first byte, the mode data
// length in the reply, goes out as zero. In the short page 08 04 sits at bytes 12 and 13, where it
// does not count.
TEST(Format, StepsThatReachTheDrive)
{
    struct Row {
        const char* what;
        const char* device;
        uint32_t status;
        std::vector<std::string> commands;
        const char* modeList; // the MODE SELECT parameter list, when one is sent
    } rows[] = {
        {"page 00h with both flags",
         R"(, "modePages": {"0x00": "00 0E 00 00 00 00 00 00 00 00 00 00 00 00 08 04"})",
         0,
         {kReady, kCheckRead, kModeSense, "15 00 00 00 14 00", kFormat},
         "00 00 00 00 00 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"page 00h with one flag among others",
         R"(, "modePages": {"0x00": "00 0F 00 00 00 00 00 00 00 00 00 00 00 00 F7 FF 55"})",
         0,
         {kReady, kCheckRead, kModeSense, "15 00 00 00 15 00", kFormat},
         "00 00 00 00 00 0F 00 00 00 00 00 00 00 00 00 00 00 00 F7 FB 55"},
        {"flags clear",
         R"(, "modePages": {"0x00": "00 0E 00 00 00 00 00 00 00 00 00 00 00 00 F7 FB"})",
         0,
         {kReady, kCheckRead, kModeSense, kFormat},
         nullptr},
        {"page shorter than 14",
         R"(, "modePages": {"0x00": "00 0C 00 00 00 00 00 00 00 00 00 00 08 04"})",
         0,
         {kReady, kCheckRead, kModeSense, kFormat},
         nullptr},
        {"no page 00h", "", 0, {kReady, kCheckRead, kModeSense, kFormat}, nullptr},
        {"block 772 unreadable",
         R"(, "faults": [{"opcode": 8, "sense": {"key": 3, "asc": 17}}])",
         2,
         {kReady, kCheckRead},
         nullptr},
        {"format refused",
         R"(, "faults": [{"opcode": 4, "sense": {"key": 4, "asc": 68}}])",
         2,
         {kReady, kCheckRead, kModeSense, kFormat},
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = MachineFor(DiskMachine(row.device));
        ASSERT_TRUE(machine);
        auto library = LibraryOver(machine);
        OpenAdapterQuietly(*library, *machine);
        EXPECT_EQ(PublicNumber(library->FormatDrive(0, 0, 1)), row.status);
        // Comparing the whole list also proves what was not sent: an unreadable block 772 ends the
        // sequence before MODE SENSE and FORMAT UNIT, and a refused format is not repeated.
        EXPECT_EQ(CommandsSent(*machine), row.commands);
        std::string list;
        for (const sim::Request& request : RequestsOf(*machine, Operation::Control)) {
            // 15h is MODE SELECT(6). Without one the list stays empty, which the check below
            // expects for rows whose modeList is null.
            if (!request.command.empty() && request.command[0] == 0x15) list = Hex(DataSent(request));
        }
        EXPECT_EQ(list, row.modeList ? row.modeList : "");
        // The drive's handle is released whatever the outcome.
        EXPECT_EQ(RequestsOf(*machine, Operation::Open).size(), RequestsOf(*machine, Operation::Close).size());
    }
}

// Answers MODE SENSE with literal bytes and records what MODE SELECT would send.
class ModePageAdapter : public testing::ScriptedAdapter {
public:
    using ScriptedAdapter::ScriptedAdapter;
    // Keeps a copy of the command block and reports success, so the fix-up's decision shows in
    // `selects` alone.
    Status CommandOut(uint8_t, uint8_t, const uint8_t* cdb, uint32_t cdbLength) override
    {
        selects.emplace_back(cdb, cdb + cdbLength);
        return status::kOk;
    }
    std::vector<std::vector<uint8_t>> selects;
};

// The first reply qualifies with one flag, 08h, and with the top bit of the page byte set (80h),
// so that bit must not be taken as part of the page code. Its length byte 13h is 19, and 19 + 1
// gives the list length 14h.
TEST(Format, ModePageFixUpReadsOnlyWhatTheDriveReturned)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "buses": [{}]}]})");
    auto library = LibraryOver(machine);
    struct Row {
        const char* what;
        const char* reply;
        const char* select; // the MODE SELECT block, none when nothing is sent
    } rows[] = {
        {"qualifies", "13 00 00 00 80 0E 00 00 00 00 00 00 00 00 00 00 00 00 08 00", "15 00 00 00 14 00"},
        // The reply ends before bytes 18-19; what lies in the data area from
        // an earlier command must not count.
        {"too short to hold the flags", "0F 00 00 00 00 0E 00 00 00 00 00 00 00 00 00 00", nullptr},
        {"mode data length too small", "0F 00 00 00 00 0E 00 00 00 00 00 00 00 00 00 00 00 00 08 04", nullptr},
        // 255 + 1 does not fit the one-byte list length.
        {"mode data length 255", "FF 00 00 00 00 0E 00 00 00 00 00 00 00 00 00 00 00 00 08 04", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModePageAdapter adapter(library->Context(), 0, 49152);
        // An earlier command left a qualifying page in the data area.
        const std::vector<uint8_t> stale = BytesFromHex("FE 00 00 00 00 0E 00 00 00 00 00 00 00 00 00 00 00 00 08 04");
        // This must come before FixModePage runs. The stale length FEh is 254, and 254 + 1 still
        // fits one byte, so a fix-up that trusted these leftovers would send a MODE SELECT and
        // fail the short-reply row.
        std::copy(stale.begin(), stale.end(), adapter.GetBuffer(1));
        adapter.Answer(0, 0, {status::kOk, BytesFromHex(row.reply)});
        // A page that does not qualify is no error: the rows that send nothing expect success too.
        EXPECT_EQ(FixModePage(adapter, 0, 0), status::kOk);
        // Fatal on purpose, since the next check indexes the first recorded block.
        ASSERT_EQ(adapter.selects.size(), row.select ? 1u : 0u);
        if (row.select) {
            EXPECT_EQ(Hex(adapter.selects[0]), row.select);
        }
    }
}

} // namespace
} // namespace veldrane
