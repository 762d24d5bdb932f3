// The AMI controller's configuration from literal replies of simulated
// controllers: the requests of each interface, the identification texts and
// model letters, logical drives in both layouts with their states, sizes,
// members and addresses, absurd and short replies, faults, and the 15-second
// throttle.
#include "adapters/ami/AmiConfig.h"

#include "adapters/ami/AmiAdapter.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "common/Bytes.h"
#include "common/Status.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;
using testing::RequestsOf;

// A machine whose port 0 has the controller of the given fields and the host
// disks of the given targets on bus 0; the clock stands at 1000 seconds.
std::shared_ptr<sim::Machine> MachineWith(const std::string& fields, const std::string& hostTargets = "")
{
    std::string devices;
    for (char target : hostTargets) {
        devices += std::string(devices.empty() ? "" : ", ") + R"({"target": )" + target + R"(, "type": "disk"})";
    }
    return MachineFor(R"({"clock": {"wallSeconds": 1000}, "ports": [{"driver": "mraid35x",
        "buses": [{"devices": [)" +
                      devices + R"(]}], "controller": {"family": "ami")" + fields + "}}]}");
}

// The configuration requests that reached the machine, as their first 36
// bytes.
std::vector<std::string> ConfigRequests(const sim::Machine& machine)
{
    std::vector<std::string> sent;
    for (const sim::Request& request : RequestsOf(machine, Operation::Control)) {
        if (request.input.size() >= 36 && request.input[28] != 0x03) {
            sent.push_back(Hex(request.input.data(), 36));
            EXPECT_EQ(request.inSize, 25636u);
            EXPECT_EQ(request.outSize, 25636u);
        }
    }
    return sent;
}

// The request of a configuration command: header length 28, time-out
// FFFFFFFFh, length 25608, the command, status AAh, the sub-command.
std::string Request(const char* commandAndSub)
{
    return std::string("1C 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 08 64 00 00 ") +
           commandAndSub;
}
const std::string kExtendedIdentify = Request("A1 AA 0E 00 00 00 00 00");
const std::string kExtendedConfig = Request("A1 AA 04 00 00 00 00 00");
const std::string kBasicIdentify = Request("05 AA 00 00 00 00 00 00");
const std::string kBasicConfig = Request("07 AA 00 00 00 00 00 00");

struct Span {
    uint32_t blocks;
    std::vector<std::vector<uint8_t>> drives; // each entry's two bytes
};
struct Drive {
    uint8_t raidLevel, state;
    std::vector<Span> spans;
    uint8_t spanCount = 0xFF;     // when not 0xFF, what the record claims
    uint8_t drivesPerSpan = 0xFF; // likewise
};

// A configuration reply: the count at 0, record i at 4 + i × R (R 104 basic,
// 584 extended), in it the span count at 0, RAID level at 1, state at 4,
// drives per span at 7, span j at 8 + j × S (S 24, 72): its blocks per drive
// at 4, its 2-byte drive entries from 8.
std::string ConfigReply(bool extended, const std::vector<Drive>& drives, int claimed = -1, size_t records = 0)
{
    const size_t recordLength = extended ? 584 : 104;
    const size_t spanLength = extended ? 72 : 24;
    std::vector<uint8_t> reply(4 + std::max(records, drives.size()) * recordLength, 0);
    reply[0] = claimed >= 0 ? static_cast<uint8_t>(claimed) : static_cast<uint8_t>(drives.size());
    for (size_t i = 0; i < drives.size(); ++i) {
        uint8_t* record = &reply[4 + i * recordLength];
        const Drive& drive = drives[i];
        record[0] = drive.spanCount != 0xFF ? drive.spanCount : static_cast<uint8_t>(drive.spans.size());
        record[1] = drive.raidLevel;
        record[4] = drive.state;
        record[7] =
            drive.drivesPerSpan != 0xFF ? drive.drivesPerSpan : static_cast<uint8_t>(drive.spans.at(0).drives.size());
        for (size_t j = 0; j < drive.spans.size() && 8 + (j + 1) * spanLength <= recordLength; ++j) {
            uint8_t* span = record + 8 + j * spanLength;
            WriteLe32(span + 4, drive.spans[j].blocks);
            for (size_t k = 0; k < drive.spans[j].drives.size() && 8 + 2 * (k + 1) <= spanLength; ++k) {
                span[8 + 2 * k] = drive.spans[j].drives[k][0];
                span[8 + 2 * k + 1] = drive.spans[j].drives[k][1];
            }
        }
    }
    return Hex(reply);
}

// Extended identification: firmware 05 10 48 54 at 8, BIOS 02 10 31 47 at
// 24, "Quorvel 1600" at 40, 128 MB at 128, model 0640h at 130.
const char* const kIdentification =
    "00 00 00 00 00 00 00 00 05 10 48 54 00 00 00 00 00 00 00 00 00 00 00 00 02 10 31 47 00 00 00 00 "
    "00 00 00 00 00 00 00 00 51 75 6F 72 76 65 6C 20 31 36 30 30 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "80 00 40 06";

// An adapter and a configuration over a machine, the port open.
struct Reader {
    explicit Reader(std::shared_ptr<sim::Machine> built) : machine(std::move(built))
    {
        EXPECT_EQ(adapter.Open(), status::kOk);
        machine->ClearLog();
    }
    std::shared_ptr<sim::Machine> machine;
    std::unique_ptr<Library> library = LibraryOver(machine);
    AmiAdapter adapter{library->Context(), 0, 49152};
    AmiConfig config{library->Context()};
};

TEST(AmiConfig, RequestsOfEachInterface)
{
    struct Row {
        const char* interface;
        std::vector<std::string> first, later;
        uint32_t mode;
    } rows[] = {
        // An extended controller is never sent 05h.
        {"extended", {kExtendedIdentify, kExtendedConfig}, {kExtendedConfig}, kAmiModeExtended},
        // A basic one refuses A1h and is sent 05h, then 07h.
        {"basic", {kExtendedIdentify, kBasicIdentify, kBasicConfig}, {kBasicConfig}, kAmiModeBasic},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.interface);
        Reader reader(MachineWith(std::string(R"(, "interface": ")") + row.interface + "\""));
        ASSERT_EQ(reader.config.LinkAdapter(&reader.adapter), status::kOk);
        EXPECT_EQ(ConfigRequests(*reader.machine), row.first);
        EXPECT_EQ(reader.config.InterfaceMode(), row.mode);
        // Within 15 seconds nothing is sent; at 15 the configuration alone.
        reader.machine->ClearLog();
        reader.machine->AdvanceSeconds(14);
        EXPECT_EQ(reader.config.Refresh(), status::kOk);
        EXPECT_TRUE(ConfigRequests(*reader.machine).empty());
        reader.machine->AdvanceSeconds(1);
        EXPECT_EQ(reader.config.Refresh(), status::kOk);
        EXPECT_EQ(ConfigRequests(*reader.machine), row.later);
    }
}

TEST(AmiConfig, Identification)
{
    struct Row {
        const char* fields;
        const char* firmware;
        const char* bios;
        const char* name;
        uint32_t modelCode, memoryMB;
    } rows[] = {
        {R"(, "identificationHex": ")", "TH.16.05", "G1.16.02", "Quorvel 1600", 0x0640, 128},
        // Basic: the model letter is the first upper-case letter of the firmware
        // bytes, else their first byte.
        {R"(, "interface": "basic", "firmwareHex": "31 32 43 44", "memoryMB": 32)", "DC.50.31", "G1.16.02",
         "Quorvel Beta", 'C', 32},
        {R"(, "interface": "basic", "firmwareHex": "05 10 48 54", "biosHex": "10 09 41 42")", "TH.16.05", "BA.09.10",
         "Quorvel Zeta", 'H', 64},
        {R"(, "interface": "basic", "firmwareHex": "41 00 30 30")", "00.00.41", "G1.16.02", "Quorvel Alpha", 'A', 64},
        {R"(, "interface": "basic", "firmwareHex": "53 01 30 30")", "00.01.53", "G1.16.02", "Quorvel Alpha", 'S', 64},
        {R"(, "interface": "basic", "firmwareHex": "57 01 30 30")", "00.01.57", "G1.16.02", "Quorvel Beta", 'W', 64},
        {R"(, "interface": "basic", "firmwareHex": "44 01 30 30")", "00.01.44", "G1.16.02", "Quorvel Gamma", 'D', 64},
        {R"(, "interface": "basic", "firmwareHex": "45 01 30 30")", "00.01.45", "G1.16.02", "Quorvel Delta", 'E', 64},
        {R"(, "interface": "basic", "firmwareHex": "46 01 30 30")", "00.01.46", "G1.16.02", "Quorvel Epsilon", 'F', 64},
        {R"(, "interface": "basic", "firmwareHex": "61 62 63 5A")", "Zc.98.61", "G1.16.02", "Quorvel Alpha", 'Z', 64},
        {R"(, "interface": "basic", "firmwareHex": "31 32 33 34")", "43.50.31", "G1.16.02", "Quorvel Alpha", 0x31, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fields);
        std::string fields = row.fields;
        if (fields.find("identificationHex") != std::string::npos) fields += std::string(kIdentification) + "\"";
        Reader reader(MachineWith(fields));
        ASSERT_EQ(reader.config.LinkAdapter(&reader.adapter), status::kOk);
        EXPECT_STREQ(reader.config.FirmwareVersion(), row.firmware);
        EXPECT_STREQ(reader.config.BiosVersion(), row.bios);
        EXPECT_STREQ(reader.adapter.Name(), row.name);
        EXPECT_EQ(reader.adapter.ModelCode(), row.modelCode);
        EXPECT_EQ(reader.config.MemorySizeMB(), row.memoryMB);
    }
}

struct AmiExpected {
    uint32_t raidLevel, state, sizeBlocks;
    std::vector<MemberAddress> members; // target, channel, adapter
};

void ExpectEntries(const AmiConfig& config, const std::vector<AmiExpected>& rows)
{
    ASSERT_EQ(config.LogicalDriveCount(), rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const LogicalDriveEntry* entry = config.Entry(i);
        EXPECT_EQ(entry->raidLevel, rows[i].raidLevel);
        EXPECT_EQ(entry->state, rows[i].state);
        EXPECT_EQ(entry->sizeBlocks, rows[i].sizeBlocks);
        ASSERT_EQ(entry->memberCount, rows[i].members.size());
        for (size_t m = 0; m < rows[i].members.size(); ++m) {
            EXPECT_EQ(entry->members[m].target, rows[i].members[m].target);
            EXPECT_EQ(entry->members[m].channel, rows[i].members[m].channel);
            EXPECT_EQ(entry->members[m].adapter, 0);
        }
    }
}

TEST(AmiConfig, LogicalDrivesInBothLayouts)
{
    // The same drives in each layout: a basic entry is channel, target; an
    // extended one has the channel in bits 4-7 of its second byte and the
    // target in bits 0-3.
    auto drive = [](bool extended, uint8_t channel, uint8_t target) {
        return extended ? std::vector<uint8_t>{0x00, static_cast<uint8_t>(channel << 4 | target)}
                        : std::vector<uint8_t>{channel, target};
    };
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "basic");
        auto d = [&](uint8_t channel, uint8_t target) { return drive(extended, channel, target); };
        const std::string reply =
            ConfigReply(extended, {
                                      {5, 2, {{1000000, {d(0, 0), d(0, 1), d(1, 0), d(1, 1)}}}},
                                      {1, 3, {{1000000, {d(2, 3), d(0, 2)}}}},
                                      {0, 8, {{1000000, {d(0, 3), d(0, 4), d(0, 5)}}}},
                                      {0, 1, {{500, {d(1, 2), d(1, 3)}}, {700, {d(1, 4), d(1, 5)}}}},
                                  });
        Reader reader(MachineWith(std::string(R"(, "interface": ")") + (extended ? "extended" : "basic") +
                                  R"(", "configurationHex": ")" + reply + "\""));
        ASSERT_EQ(reader.config.LinkAdapter(&reader.adapter), status::kOk);
        ExpectEntries(reader.config, {
                                         // RAID 5 over four drives of a million blocks: three hold data.
                                         {5, 3, 3000000, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
                                         // RAID 1 over two; mode 2's 23h is channel 2, target 3.
                                         {1, 3, 1000000, {{3, 2, 0}, {2, 0, 0}}},
                                         {0, 3, 3000000, {{3, 0, 0}, {4, 0, 0}, {5, 0, 0}}},
                                         // Two spans of two drives: each span's blocks times two.
                                         {0, 4, 2400, {{2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}}},
                                     });
    }
}

TEST(AmiConfig, StateCodes)
{
    std::vector<Drive> drives;
    for (uint8_t code = 0; code <= 10; ++code) drives.push_back({0, code, {{10, {{0, code}}}}});
    Reader reader(MachineWith(R"(, "configurationHex": ")" + ConfigReply(true, drives) + "\""));
    ASSERT_EQ(reader.config.LinkAdapter(&reader.adapter), status::kOk);
    const uint32_t states[] = {1, 4, 3, 3, 6, 5, 2, 5, 3, 0, 0};
    ASSERT_EQ(reader.config.LogicalDriveCount(), 11u);
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(reader.config.Entry(i)->state, states[i]) << "code " << i;
    }
}

TEST(AmiConfig, AddressesFromTheHostDeviceMap)
{
    // Host disks at targets 0 and 4 of the port are logical drives 0 and 1;
    // drive 2 has none and is target 2, channel 0 of the adapter.
    const std::vector<Drive> drives(3, Drive{0, 2, {{10, {{0, 1}}}}});
    Reader reader(MachineWith(R"(, "configurationHex": ")" + ConfigReply(true, drives) + "\"", "04"));
    ASSERT_EQ(reader.config.LinkAdapter(&reader.adapter), status::kOk);
    ASSERT_EQ(reader.config.LogicalDriveCount(), 3u);
    const uint8_t targets[] = {0, 4, 2};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.config.Entry(i)->address.target, targets[i]);
        EXPECT_EQ(reader.config.Entry(i)->address.channel, 0);
        EXPECT_EQ(reader.config.Entry(i)->address.adapter, 0);
    }
}

TEST(AmiConfig, AbsurdRepliesStayWithinWhatCameBack)
{
    // 255 drives claimed where two records came back; a record claiming 200
    // spans and 200 drives per span, of which the spans and drives its
    // layout has room for are read, with blocks whose sum passes 32 bits.
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "basic");
        const uint32_t spans = extended ? 8 : 4;
        const uint32_t room = extended ? 32 : 8;
        Drive absurd{0, 2, {}, 200, 200};
        for (uint32_t j = 0; j < spans; ++j) {
            Span span{0x20000000u, {}};
            // Every drive a distinct address: basic channel j, target k; extended
            // the byte j × 32 + k.
            for (uint32_t k = 0; k < room; ++k) {
                span.drives.push_back({uint8_t(j), uint8_t(extended ? j * 32 + k : k)});
            }
            absurd.spans.push_back(span);
        }
        const std::string reply = ConfigReply(extended, {absurd, Drive{0, 2, {{10, {{0, 1}}}}}}, 255);
        Reader reader(MachineWith(std::string(R"(, "interface": ")") + (extended ? "extended" : "basic") +
                                  R"(", "configurationHex": ")" + reply + "\""));
        ASSERT_EQ(reader.config.LinkAdapter(&reader.adapter), status::kOk);
        ASSERT_EQ(reader.config.LogicalDriveCount(), 2u);
        EXPECT_EQ(reader.config.Entry(0)->sizeBlocks, 0xFFFFFFFFu);
        // Basic: 4 × 8 distinct drives; extended: the first 40 of 8 × 32.
        EXPECT_EQ(reader.config.Entry(0)->memberCount, extended ? 40u : 32u);
        EXPECT_EQ(reader.config.Entry(1)->sizeBlocks, 10u);
    }
}

TEST(AmiConfig, ProductNameEndsAtItsField)
{
    // 88 letters fill the name's field without a terminator; the memory size
    // follows at 128.
    std::string reply = std::string(kIdentification).substr(0, 40 * 3);
    for (int i = 0; i < 88; ++i) reply += "58 ";
    reply += "80 00 40 06";
    Reader reader(MachineWith(R"(, "identificationHex": ")" + reply + "\""));
    ASSERT_EQ(reader.config.LinkAdapter(&reader.adapter), status::kOk);
    EXPECT_EQ(std::string(reader.adapter.Name()), std::string(63, 'X'));
    EXPECT_EQ(reader.config.MemorySizeMB(), 128u);
}

TEST(AmiConfig, ShortRepliesNeverShowAnEarlierOne)
{
    // Three drives read in full; then a controller whose reply claims three
    // as well but of which one record comes back: one drive, and nothing of
    // the earlier reply.
    const std::vector<Drive> three = {
        {1, 2, {{10, {{0, 1}, {0, 2}}}}}, {1, 2, {{20, {{0, 3}, {0, 4}}}}}, {1, 2, {{30, {{0, 5}, {0, 6}}}}}};
    Reader reader(MachineWith(R"(, "configurationHex": ")" + ConfigReply(true, three) + "\""));
    ASSERT_EQ(reader.config.LinkAdapter(&reader.adapter), status::kOk);
    ASSERT_EQ(reader.config.LogicalDriveCount(), 3u);

    const std::vector<Drive> other = {{0, 2, {{40, {{0, 7}}}}}, {0, 2, {{50, {{0, 8}}}}}, {0, 2, {{60, {{0, 9}}}}}};
    struct Row {
        uint32_t replyBytes;
        Status status;
        std::vector<AmiExpected> entries;
    } rows[] = {
        {4 + 584 + 100, status::kOk, {{0, 3, 40, {{7, 0, 0}}}}},
        // A reply without its count says nothing: the drives stay as they were.
        {0, status::kInvalidData, {{1, 3, 40, {{7, 0, 0}}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.replyBytes);
        Reader second(MachineWith(R"(, "configurationHex": ")" + ConfigReply(true, other) +
                                  R"(", "faults": [{"request": "configurationExtended", "replyBytes": )" +
                                  std::to_string(row.replyBytes) + "}]"));
        static_cast<void>(reader.config.LinkAdapter(&second.adapter));
        reader.machine->AdvanceSeconds(15);
        EXPECT_EQ(reader.config.Refresh(), row.status);
        EXPECT_EQ(reader.config.ReplyBytes(), row.replyBytes);
        if (row.status.Ok()) ExpectEntries(reader.config, row.entries);
    }
    EXPECT_EQ(reader.config.LogicalDriveCount(), 1u);
}

TEST(AmiConfig, FailuresKeepTheDrivesAndAreTriedAgain)
{
    struct Row {
        const char* what;
        const char* faults;
        Status first;
        std::vector<std::string> sent;
    } rows[] = {
        {"both identifications refused: the basic one's status",
         R"(, "interface": "basic",
            "faults": [{"request": "identify", "status": 4}])",
         Status::Device(4),
         {kExtendedIdentify, kBasicIdentify}},
        {"the status left unwritten",
         R"(, "faults": [{"request": "configurationExtended", "statusUnwritten": true}])",
         Status::Device(0xAA),
         {kExtendedConfig}},
        {"a host error",
         R"(, "faults": [{"request": "configurationExtended", "hostError": 1117}])",
         status::kIoDevice,
         {kExtendedConfig}},
        {"nothing came back",
         R"(, "faults": [{"request": "configurationExtended", "replyBytes": 0}])",
         status::kInvalidData,
         {kExtendedConfig}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Reader reader(MachineWith(row.faults));
        EXPECT_EQ(reader.config.LinkAdapter(&reader.adapter), row.first);
        EXPECT_EQ(reader.config.LogicalDriveCount(), 0u);
        // Tried again at once, from the step that failed.
        reader.machine->ClearLog();
        EXPECT_EQ(reader.config.Refresh(), row.first);
        EXPECT_EQ(ConfigRequests(*reader.machine), row.sent);
    }
    // A closed port answers 55 without a request.
    Reader closed(MachineWith(""));
    EXPECT_EQ(closed.adapter.Close(), status::kOk);
    closed.machine->ClearLog();
    EXPECT_EQ(closed.config.LinkAdapter(&closed.adapter), status::kDevNotExist);
    EXPECT_TRUE(closed.machine->Log().empty());
}

TEST(AmiConfig, ThroughTheLibrary)
{
    std::string error;
    auto machine = sim::Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/ami.json", &error);
    ASSERT_TRUE(machine) << error;
    auto library = LibraryOver(machine);
    AdapterInfo info{};
    ASSERT_EQ(PublicNumber(library->GetAdapterInfo(0, 2, &info)), 0u);
    EXPECT_EQ(uint32_t{info.adapterClass}, static_cast<uint32_t>(ADAPTER_CLASS_AMI));
    EXPECT_STREQ(info.firmwareVersion, "TH.16.05");
    EXPECT_EQ(uint32_t{info.memorySizeMB}, 128u);
    EXPECT_EQ(uint32_t{info.modelCode}, 1600u);
    EXPECT_STREQ(info.adapterName, "Quorvel 1600");

    uint32_t adapters = 0, devices = 0;
    ASSERT_EQ(PublicNumber(library->CountAllUnits(&adapters, &devices)), 0u);
    EXPECT_EQ(devices, 6u); // the disks behind the controller
    uint32_t count = 0;
    ASSERT_EQ(PublicNumber(library->CountLogicalDrives(&count)), 0u);
    ASSERT_EQ(count, 2u);
    const struct {
        uint32_t raidLevel, state, sizeBlocks, members;
        uint8_t target;
    } drives[] = {{5, LOGICAL_DRIVE_ONLINE, 142265920, 3, 0}, {1, LOGICAL_DRIVE_DEGRADED, 71132960, 2, 1}};
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        LogicalDriveInfo drive{};
        ASSERT_EQ(PublicNumber(library->GetLogDriveInfo(i, &drive)), 0u);
        EXPECT_EQ(uint32_t{drive.raidLevel}, drives[i].raidLevel);
        EXPECT_EQ(uint32_t{drive.state}, drives[i].state);
        EXPECT_EQ(uint32_t{drive.sizeBlocks}, drives[i].sizeBlocks);
        EXPECT_EQ(uint32_t{drive.memberCount}, drives[i].members);
        EXPECT_EQ(drive.target, drives[i].target);
    }
    uint32_t level = 0;
    EXPECT_EQ(PublicNumber(library->GetRaidLevel(0, 0, 2, &level)), 0u);
    EXPECT_EQ(level, 1u);
    DeviceRecord spare{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(0, 1, 3, &spare)), 0u);
    EXPECT_EQ(uint32_t{spare.raidLevel}, 0xFFFFu);
}

} // namespace
} // namespace veldrane
