// Unit attention in the library's own command sequences: a command the drive
// answered CHECK CONDITION with sense key UNIT ATTENTION (6) was not carried
// out, so the sequence sends it exactly once more, byte for byte; a second
// refusal is what the sequence sees. Raw pass-through, other check conditions
// and a deferred error are not sent again. What reached the drive is read from
// the request log.
#include "DriveFixture.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "commands/Sequences.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::AddressedTo;
using testing::Commands;
using testing::DeviceCommands;
using testing::Hex;
using testing::kInquiry;
using testing::kPassThrough;
using testing::kSmartVersionCall;
using testing::kSupportedPages;
using testing::LibraryOver;
using testing::MachineFor;
using testing::RequestsOf;
using testing::RevisionImage;

// The commands of the sequences, as SPC and SBC lay them out.
constexpr char kReadyCdb[] = "00 00 00 00 00 00";
constexpr char kReadCapacityCdb[] = "25 00 00 00 00 00 00 00 00 00";
constexpr char kCheckReadCdb[] = "08 00 03 04 01 00"; // READ(6), one block at 772
constexpr char kModeSenseCdb[] = "1A 08 00 00 FF 00";
constexpr char kModeSelect[] = "15 00 00 00 14 00"; // the 20 bytes of page 00h's mode data
constexpr char kFormatCdb[] = "04 00 00 00 00 00";
constexpr char kStartShortTest[] = "1D 20 00 00 00 00";
constexpr char kSelfTestLog[] = "4D 00 50 00 00 00 00 01 94 00";
constexpr char kExceptionsLog[] = "4D 00 6F 00 00 00 00 01 FF 00";
constexpr char kPage32[3][31] = {"4D 00 72 00 00 00 00 00 D0 00", "4D 00 72 00 00 00 01 00 D0 00",
                                 "4D 00 72 00 00 00 02 00 D0 00"};
constexpr char kPage32Select[] = "4C 01 40 00 00 00 00 00 D0 00";
// WRITE BUFFER mode 5 (offsets: flag 0004h) of a 100000-byte image in 32768-byte
// chunks at 0, 8000h, 10000h and 18000h, the last of 1696 (6A0h) bytes.
constexpr char kWrite[4][31] = {"3B 05 00 00 00 00 00 80 00 00", "3B 05 00 00 80 00 00 80 00 00",
                                "3B 05 00 01 00 00 00 80 00 00", "3B 05 00 01 80 00 00 06 A0 00"};
constexpr uint32_t kImageBytes = 100000;

// The exercise's reads: four blocks at 204h, 304h, ... 1904h (49152 bytes).
Commands ExerciseReads()
{
    Commands reads;
    for (int k = 2; k <= 0x19; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "08 00 %02X 04 04 00", k);
        reads.push_back(text);
    }
    return reads;
}

Commands operator+(Commands a, const Commands& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Log page 32h: three parameters (0000h, 0001h, 0002h) of 200 zero bytes.
std::string Page32()
{
    std::string page = "32 00 02 64";
    for (const char* code : {"00", "01", "02"}) {
        page += std::string(" 00 ") + code + " 01 C8";
        for (int i = 0; i < 200; ++i) page += " 00";
    }
    return page;
}

// The disk at target 1 of a plain SCSI port: 4194304 blocks, a self-test,
// log pages 2Fh (threshold exceeded, 5Dh/10h) and 32h, page 00h with both
// flags the format clears, and firmware taken in offset chunks (revision B002
// carries flags 0005h by the definitions file).
std::string Machine(const std::string& faults)
{
    return R"({"files": [{"path": "C:\\ZQExtDef.txt", "text": "B002 0x0005\r\n"}],
      "ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
      {"target": 1, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "B002",
       "inquiryLength": 36, "capacityBlocks": 4194304, "selfTest": {},
       "logPages": {"0x2F": "2F 00 00 08 00 00 03 04 5D 10 28 3C", "0x32": ")" +
           Page32() + R"("},
       "modePages": {"0x00": "00 0E 00 00 00 00 00 00 00 00 00 00 00 00 08 04"},
       "firmware": {"revisionOffset": 16, "imageBytes": 100000}, "faults": [)" +
           faults + "]}]}]}]}";
}

std::string Fault(const char* opcode, uint32_t after, uint32_t times, uint8_t key, uint8_t asc, uint8_t ascq)
{
    return R"({"opcode": ")" + std::string(opcode) + R"(", "after": )" + std::to_string(after) + R"(, "times": )" +
           std::to_string(times) + R"(, "sense": {"key": )" + std::to_string(key) + R"(, "asc": )" +
           std::to_string(asc) + R"(, "ascq": )" + std::to_string(ascq) + "}}";
}

// What a call answered: its status and the figure it gives (a size, a level,
// a state, a result; 0 when it gives none).
struct Outcome {
    uint32_t status;
    uint32_t figure;
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << "status " << o.status << ", figure " << o.figure;
}

using Call = Outcome (*)(Library&, sim::Machine&);

Outcome DriveSize(Library& library, sim::Machine&)
{
    DeviceRecord record{};
    const uint32_t status = PublicNumber(library.GetDriveDetails(0, 0, 1, &record));
    return {status, record.sizeMB};
}

Outcome Readiness(Library& library, sim::Machine&)
{
    uint32_t level = 99;
    const uint32_t status = PublicNumber(library.DriveReadiness(0, 0, 1, &level));
    return {status, level};
}

Outcome Exercise(Library& library, sim::Machine&)
{
    static_cast<void>(library.Adapters().BuildAdapters());
    Adapter* adapter = library.Adapters().FindAdapter(0, 0);
    if (adapter == nullptr) return {1200, 0};
    return {PublicNumber(ExerciseTargets(*adapter, 0, 1u << 1)), 0};
}

Outcome Format(Library& library, sim::Machine&) { return {PublicNumber(library.FormatDrive(0, 0, 1)), 0}; }

// The figure: 1 when the drive holds the whole image as sent.
Outcome Download(Library& library, sim::Machine& machine)
{
    const std::vector<uint8_t> image = RevisionImage(kImageBytes);
    const uint32_t status = PublicNumber(library.FirmwareDownload(0, 0, 1, image.data(), kImageBytes, 0));
    std::vector<uint8_t> received;
    return {status, machine.AssembledImage(0, 0, 1, 0, &received) && received == image ? 1u : 0u};
}

Outcome StartTest(Library& library, sim::Machine&) { return {PublicNumber(library.StartDst(0, 0, 1, 1)), 0}; }

Outcome TestResult(Library& library, sim::Machine&)
{
    uint32_t result = 99;
    const uint32_t status = PublicNumber(library.GetDstResults(0, 0, 1, 0, &result));
    return {status, result};
}

Outcome TestAvailable(Library& library, sim::Machine&) { return {PublicNumber(library.IsDstAvail(0, 0, 1)), 0}; }

Outcome Smart(Library& library, sim::Machine&)
{
    uint32_t state = 99;
    const uint32_t status = PublicNumber(library.GetSmartState(0, 0, 1, &state));
    return {status, state};
}

Outcome ReadPage32(Library& library, sim::Machine&)
{
    uint8_t page[600] = {};
    return {PublicNumber(library.ReadLogPage32h(0, 0, 1, page, sizeof page)), 0};
}

Outcome WritePage32(Library& library, sim::Machine&)
{
    const uint8_t page[600] = {1, 2, 3};
    return {PublicNumber(library.WriteLogPage32h(0, 0, 1, page, sizeof page)), 0};
}

constexpr uint8_t kDiskTarget = 1;

// The pass-through requests to the disk since the last clear, in order.
std::vector<sim::Request> PassThroughs(const sim::Machine& machine)
{
    std::vector<sim::Request> found;
    for (const sim::Request& request : RequestsOf(machine, sim::Operation::Control)) {
        if (request.code == kPassThrough && AddressedTo(request, kDiskTarget)) found.push_back(request);
    }
    return found;
}

// One sequence whose drive refuses a command with a unit attention: once, or
// twice in a row.
struct Refusal {
    const char* what;
    std::string fault[2]; // the drive's fault: refusing once, refusing twice
    Call run;
    Commands once;     // what reaches the drive when it refuses once
    size_t refused;    // where in `once` the refused command is sent the first time
    Outcome whenOnce;  // when refused twice, `once` ends after the second send,
    Outcome whenTwice; // and `twiceThen` follows
    Commands twiceThen;
};

// The drive refuses the command `opcode` after `after` commands of that code
// went by, with UNIT ATTENTION and the given ASC and ASCQ.
Refusal Refused(const char* what, const char* opcode, uint32_t after, uint8_t asc, uint8_t ascq, Call run,
                Commands once, size_t refused, Outcome whenOnce, Outcome whenTwice, Commands twiceThen = {})
{
    Refusal row{what, {}, run, std::move(once), refused, whenOnce, whenTwice, std::move(twiceThen)};
    for (const uint32_t times : {1u, 2u}) row.fault[times - 1] = Fault(opcode, after, times, 6, asc, ascq);
    return row;
}

// Every call opens the port first, whose bus scan sends the disk its first
// INQUIRY.
TEST(UnitAttention, EachSequenceSendsTheRefusedCommandOnceMore)
{
    const Commands reads = ExerciseReads();
    const Commands rest(reads.begin() + 2, reads.end());
    const Refusal rows[] = {
        Refused("device list: the bus scan's INQUIRY", "0x12", 0, 0x29, 0x01, DriveSize,
                {kInquiry, kInquiry, kInquiry, kReadCapacityCdb}, 0, {0, 2047}, {130, 0}),
        Refused("device list: the record's INQUIRY", "0x12", 1, 0x29, 0x01, DriveSize,
                {kInquiry, kInquiry, kInquiry, kReadCapacityCdb}, 1, {0, 2047}, {130, 0}),
        Refused("device list: READ CAPACITY", "0x25", 0, 0x2A, 0x01, DriveSize,
                {kInquiry, kInquiry, kReadCapacityCdb, kReadCapacityCdb}, 2, {0, 2047}, {0, 0}),
        // The ready check sends TEST UNIT READY once more after any CHECK
        // CONDITION; the status of a second one carries its ASC and ASCQ.
        Refused("readiness: the ready check", "0x00", 0, 0x29, 0x01, Readiness,
                Commands{kInquiry, kInquiry, kReadyCdb, kReadyCdb} + reads, 2, {0, 3}, {0x29010002, 1}),
        Refused("readiness: INQUIRY", "0x12", 1, 0x3F, 0x0E, Readiness,
                Commands{kInquiry, kInquiry, kInquiry, kReadyCdb} + reads, 1, {0, 3}, {2, 0}),
        Refused("target exercise: a read", "0x08", 1, 0x29, 0x01, Exercise,
                Commands{kInquiry, reads[0], reads[1], reads[1]} + rest, 2, {0, 0}, {2, 0}),
        Refused("format: the check read", "0x08", 0, 0x29, 0x01, Format,
                {kInquiry, kReadyCdb, kCheckReadCdb, kCheckReadCdb, kModeSenseCdb, kModeSelect, kFormatCdb}, 2, {0, 0},
                {2, 0}),
        // A MODE SENSE refused twice ends the fix-up, and the format goes on.
        Refused("format: the fix-up's MODE SENSE", "0x1A", 0, 0x2A, 0x01, Format,
                {kInquiry, kReadyCdb, kCheckReadCdb, kModeSenseCdb, kModeSenseCdb, kModeSelect, kFormatCdb}, 3, {0, 0},
                {0, 0}, {kFormatCdb}),
        Refused("format: the fix-up's MODE SELECT", "0x15", 0, 0x2A, 0x01, Format,
                {kInquiry, kReadyCdb, kCheckReadCdb, kModeSenseCdb, kModeSelect, kModeSelect, kFormatCdb}, 4, {0, 0},
                {2, 0}),
        Refused("format: FORMAT UNIT", "0x04", 0, 0x29, 0x01, Format,
                {kInquiry, kReadyCdb, kCheckReadCdb, kModeSenseCdb, kModeSelect, kFormatCdb, kFormatCdb}, 5, {0, 0},
                {2, 0}),
        Refused("firmware download: the second chunk", "0x3B", 1, 0x3F, 0x0E, Download,
                {kInquiry, kReadyCdb, kInquiry, kWrite[0], kWrite[1], kWrite[1], kWrite[2], kWrite[3], kReadyCdb}, 4,
                {0, 1}, {2, 0}),
        Refused("self-test: SEND DIAGNOSTIC", "0x1D", 0, 0x29, 0x01, StartTest,
                {kInquiry, kStartShortTest, kStartShortTest}, 1, {0, 0}, {2, 0}),
        // Entry 0 of a drive that never ran a test: 6; no result after a failure.
        Refused("self-test: its log page", "0x4D", 0, 0x29, 0x01, TestResult, {kInquiry, kSelfTestLog, kSelfTestLog}, 1,
                {0, 6}, {2, 99}),
        Refused("self-test: the supported pages", "0x4D", 0, 0x29, 0x01, TestAvailable,
                {kInquiry, kInquiry, kSupportedPages, kSupportedPages}, 2, {0, 0}, {2, 0}),
        // Page 2Fh refused twice tells nothing: the family is asked, and on
        // this host it has no answer (state 0).
        Refused("SMART: page 2Fh", "0x4D", 1, 0x2A, 0x01, Smart,
                {kInquiry, kSupportedPages, kExceptionsLog, kExceptionsLog}, 2, {0, 2}, {0, 0}, {kSmartVersionCall}),
        Refused("log page 32h: reading parameter 1", "0x4D", 2, 0x29, 0x01, ReadPage32,
                {kInquiry, kInquiry, kSupportedPages, kPage32[0], kPage32[1], kPage32[1], kPage32[2]}, 4, {0, 0},
                {2, 0}),
        Refused("log page 32h: writing parameter 1", "0x4C", 1, 0x2A, 0x01, WritePage32,
                {kInquiry, kInquiry, kSupportedPages, kPage32Select, kPage32Select, kPage32Select, kPage32Select}, 4,
                {0, 0}, {2, 0}),
    };
    for (const Refusal& row : rows) {
        ASSERT_LT(row.refused + 1, row.once.size()) << row.what;
        ASSERT_EQ(row.once[row.refused], row.once[row.refused + 1]) << row.what;
        for (const uint32_t times : {1u, 2u}) {
            SCOPED_TRACE(std::string(row.what) + (times == 1 ? ", refused once" : ", refused twice"));
            auto machine = MachineFor(Machine(row.fault[times - 1]));
            ASSERT_TRUE(machine);
            auto library = LibraryOver(machine);
            machine->ClearLog();

            const Outcome outcome = row.run(*library, *machine);
            Commands expected = row.once;
            if (times == 2) {
                expected.resize(row.refused + 2);
                expected = expected + row.twiceThen;
            }
            EXPECT_EQ(outcome, times == 1 ? row.whenOnce : row.whenTwice);
            EXPECT_EQ(DeviceCommands(*machine, kDiskTarget), expected);
            // The command went out again with the same data, if it has any.
            const std::vector<sim::Request> sent = PassThroughs(*machine);
            if (sent.size() <= row.refused + 1) continue; // the list above tells
            EXPECT_EQ(sent[row.refused].direction, sent[row.refused + 1].direction);
            EXPECT_TRUE(sim::DataSent(sent[row.refused]) == sim::DataSent(sent[row.refused + 1]));
        }
    }
}

// A caller's raw command, a check condition that is no unit attention, and a
// command refused with some other status are answered as the drive answered
// them, after one send.
TEST(UnitAttention, OtherAnswersAndRawCommandsAreNotSentAgain)
{
    const auto issue = [](Library& library, sim::Machine&) -> Outcome {
        const uint8_t ready[6] = {};
        return {PublicNumber(library.IssueDeviceCmd(0, 0, 1, ready, 6, nullptr, 0)), 0};
    };
    const auto send = [](Library& library, sim::Machine&) -> Outcome {
        const uint8_t write[10] = {0x3B, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
        const std::vector<uint8_t> image = RevisionImage(512);
        return {PublicNumber(library.SendDeviceData(0, 0, 1, write, 10, image.data(), 512)), 0};
    };
    struct Row {
        const char* what;
        std::string fault;
        Call run;
        Commands commands;
        Outcome outcome;
    } rows[] = {
        {"raw TEST UNIT READY with a unit attention pending",
         Fault("0x00", 0, 1, 6, 0x29, 0x01),
         issue,
         {kInquiry, kReadyCdb},
         {2, 0}},
        {"raw WRITE BUFFER with a unit attention pending",
         Fault("0x3B", 0, 1, 6, 0x2A, 0x01),
         send,
         {kInquiry, "3B 05 00 00 00 00 00 02 00 00"},
         {2, 0}},
        {"format: check read with a medium error, 3/11/00",
         Fault("0x08", 0, 1, 3, 0x11, 0x00),
         Format,
         {kInquiry, kReadyCdb, kCheckReadCdb},
         {2, 0}},
        {"log page 32h: invalid field in CDB, 5/24/00",
         Fault("0x4D", 1, 1, 5, 0x24, 0x00),
         ReadPage32,
         {kInquiry, kInquiry, kSupportedPages, kPage32[0]},
         {2, 0}},
        {"firmware download: a busy chunk",
         R"({"opcode": "0x3B", "after": 1, "times": 1, "busy": true})",
         Download,
         {kInquiry, kReadyCdb, kInquiry, kWrite[0], kWrite[1]},
         {8, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = MachineFor(Machine(row.fault));
        ASSERT_TRUE(machine);
        auto library = LibraryOver(machine);
        machine->ClearLog();

        EXPECT_EQ(row.run(*library, *machine), row.outcome);
        EXPECT_EQ(DeviceCommands(*machine, kDiskTarget), row.commands);
    }
}

// A chunked download in mode 7 to a drive that reports the microcode change
// (3Fh/16h: microcode has been changed without reset) to the command after
// each chunk: every refused chunk is sent
// once more, the image arrives whole, and the ready check after the wait
// passes on its own second try.
TEST(UnitAttention, EveryChunkAfterTheFirstRefusedOnce)
{
    // A fault counts every WRITE BUFFER it lets go by, a re-sent one too.
    const std::string faults = Fault("0x3B", 1, 1, 6, 0x3F, 0x16) + ", " + Fault("0x3B", 3, 1, 6, 0x3F, 0x16) + ", " +
                               Fault("0x3B", 5, 1, 6, 0x3F, 0x16) + ", " + Fault("0x00", 1, 1, 6, 0x3F, 0x16);
    std::string description = Machine(faults);
    description.replace(description.find("B002 0x0005"), 11, "B002 0x000D"); // mode 7
    auto machine = MachineFor(description);
    ASSERT_TRUE(machine);
    auto library = LibraryOver(machine);
    machine->ClearLog();

    EXPECT_EQ(Download(*library, *machine), (Outcome{0, 1}));
    const Commands writes = {"3B 07 00 00 00 00 00 80 00 00", "3B 07 00 00 80 00 00 80 00 00",
                             "3B 07 00 01 00 00 00 80 00 00", "3B 07 00 01 80 00 00 06 A0 00"};
    EXPECT_EQ(DeviceCommands(*machine, kDiskTarget),
              (Commands{kInquiry, kReadyCdb, kInquiry, writes[0], writes[1], writes[1], writes[2], writes[2], writes[3],
                        writes[3], kReadyCdb, kReadyCdb}));
}

struct FamilyCase {
    const char* name;
    const char* driver;
    const char* controller; // nullptr for a plain SCSI port
    uint32_t chunk;
};

// The disk that takes firmware in chunks, at target 2 of a plain port or at
// channel 1, target 2 behind the controller, with its faults.
std::string FamilyMachine(const FamilyCase& family, uint32_t imageBytes, const std::string& faults)
{
    const std::string at = family.controller != nullptr ? R"("channel": 1, "target": 2)" : R"("target": 2)";
    const std::string drive = "{" + at + R"(, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW",
      "revision": "B002", "inquiryLength": 36, "capacityBlocks": 100000,
      "firmware": {"revisionOffset": 16, "imageBytes": )" +
                              std::to_string(imageBytes) + R"(}, "faults": [)" + faults + "]}";
    const std::string port = family.controller == nullptr
                                 ? R"("buses": [{"devices": [)" + drive + "]}]"
                                 : R"("buses": [{}, {}], "controller": {"family": ")" + std::string(family.controller) +
                                       R"(", "members": [)" + drive + "]}";
    return R"({"files": [{"path": "C:\\ZQExtDef.txt", "text": "B002 0x0005\r\n"}], "ports": [{"driver": ")" +
           std::string(family.driver) + R"(", "initiatorId": 7, )" + port + "}]}";
}

// The operation code of the command a request carries to a drive: a fiber
// array's vendor command (21h) carries it in byte 2; FFh for a request that
// carries none.
uint8_t Carried(const sim::Request& request)
{
    const std::vector<uint8_t>& cdb = request.command;
    if (cdb.empty()) return 0xFF;
    if (cdb[0] != 0x21) return cdb[0];
    return cdb.size() > 2 ? cdb[2] : 0xFF;
}

// Every adapter family reaches the drive its own way; with each of them the
// download sends a refused chunk once more, and a caller's raw command comes
// back after one send.
TEST(UnitAttention, EveryFamily)
{
    const FamilyCase families[] = {
        {"scsi", "aic78xx", nullptr, 32768},  {"fiber", "vestak", "fiber", 32768}, {"ami", "mraid35x", "ami", 32768},
        {"mylex", "dac960nt", "mylex", 2048}, {"idac", "zqn", "idac", 32768},
    };
    for (const FamilyCase& family : families) {
        const uint32_t length = family.chunk * 4 + 1696;
        const uint8_t channel = family.controller != nullptr ? 1 : 0;
        for (const uint32_t times : {1u, 2u}) {
            SCOPED_TRACE(std::string(family.name) + (times == 1 ? ", refused once" : ", refused twice"));
            const std::string faults =
                Fault("0x3B", 1, times, 6, 0x3F, 0x0E) + ", " + Fault("0x00", 0, 1, 6, 0x29, 0x01);
            auto machine = MachineFor(FamilyMachine(family, length, faults));
            ASSERT_TRUE(machine);
            auto library = LibraryOver(machine);
            static_cast<void>(library->Adapters().BuildAdapters());
            machine->ClearLog();

            const uint8_t ready[6] = {};
            EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(0, channel, 2, ready, 6, nullptr, 0)), 2u);
            const std::vector<uint8_t> image = RevisionImage(length);
            EXPECT_EQ(PublicNumber(library->FirmwareDownload(0, channel, 2, image.data(), length, 0)),
                      times == 1 ? 0u : 2u);
            // The raw TEST UNIT READY, the ready check's, five chunks (the
            // second one twice) and the ready check after the wait.
            std::string codes;
            std::vector<sim::Request> writes;
            for (const sim::Request& request : RequestsOf(*machine, sim::Operation::Control)) {
                const uint8_t code = Carried(request);
                if (code == 0x3B) writes.push_back(request);
                if (code != 0x00 && code != 0x3B) continue;
                if (!codes.empty()) codes += ' ';
                codes += Hex(&code, 1);
            }
            EXPECT_EQ(codes, times == 1 ? "00 00 3B 3B 3B 3B 3B 3B 00" : "00 00 3B 3B 3B");
            if (writes.size() >= 3) {
                EXPECT_EQ(writes[1].command, writes[2].command);
                EXPECT_TRUE(sim::DataSent(writes[1]) == sim::DataSent(writes[2]));
            }
            std::vector<uint8_t> received;
            const bool taken = family.controller != nullptr ? machine->MemberImage(0, channel, 2, &received)
                                                            : machine->AssembledImage(0, 0, 2, 0, &received);
            EXPECT_EQ(taken && received == image, times == 1);
        }
    }
}

} // namespace
} // namespace veldrane
