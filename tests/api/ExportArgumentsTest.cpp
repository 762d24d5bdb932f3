// Bad pointers and numbers at every export: a null buffer with a length, a
// null record, command block lengths outside 1-16, adapter, channel and target
// numbers beyond the machine, levels, modes and codes out of range. A refused
// call sends nothing; no call writes into a device, and none crashes (the
// sanitizer build runs this table too).
#include "api/Library.h"

#include "api/PublicNumber.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::CommandsSent;
using testing::LibraryOver;
using testing::MachineFor;

// Adapter 0: plain SCSI, a disk at target 1 that takes firmware and runs
// self-tests; adapter 1: IDE with one disk.
constexpr char kArgumentsMachine[] = R"({"ports": [
  {"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
    {"target": 1, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0340",
     "serial": "LJ123456", "capacityBlocks": 2097152, "firmware": {}, "selfTest": {},
     "logPages": {"0x2F": "2F 00 00 08 00 00 03 04 00 00 28 00"}}]}]},
  {"driver": "atapi", "buses": [{"devices": [
    {"target": 0, "type": "disk", "vendor": "WDC", "product": "WD200BB", "revision": "24.3",
     "capacityBlocks": 39102336}]}]}]})";

// The largest uint32_t, which is -1 when read as signed. As a length it exposes sums that wrap
// around, and as an index or address it lies beyond whatever the machine has.
constexpr uint32_t kAll = 0xFFFFFFFF;
// The refusal expected for bad pointers, lengths and adapter record levels. Numbers that name no
// device get other statuses.
constexpr uint32_t kBad = SCSI_ERR_BAD_ARGUMENT;

// Command blocks in memory of exactly their own length, so that a read past
// the block is a heap overflow the sanitizer build reports.
std::shared_ptr<uint8_t[]> Block(std::vector<uint8_t> bytes)
{
    // The array form of shared_ptr releases the memory with delete[], which has to match this
    // new[]. Rounding the size up would hide a read past the block.
    std::shared_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}
// Byte 4 asks for 36 bytes, the size of the data buffers that the INQUIRY rows pass. These blocks
// live at namespace scope, so the rows can use their pointers without capturing or owning them.
const auto kInquiry = Block({0x12, 0, 0, 0, 36, 0});
// TEST UNIT READY moves no data, which is why a null source of length 0 is acceptable with it.
const auto kTestUnitReady = Block({0x00, 0, 0, 0, 0, 0});
// WRITE(10) of one block at block 16 (bytes 2-5). Its data phase is 512 bytes, so a source of 0 or
// 1 bytes is too short and 512 is just enough.
const auto kWrite10OneBlock = Block({0x2A, 0, 0, 0, 0, 0x10, 0, 0, 1, 0});
// Bytes 6-8 hold the length 01 00 00, which is 65536 bytes.
const auto kWriteBuffer64k = Block({0x3B, 0x05, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0});

// What a row may leave in the log.
enum class Reach {
    // Check takes this as no open and no control request in the log at all.
    Nothing,       // refused before anything reached the machine's devices
    // Opening adapters and sending reading commands is allowed here, also for calls that end in an
    // error, because an address has to be looked up before it can be found missing.
    NoDeviceWrite, // commands may go out, none that writes to a device
};

// One call with its bad argument already bound inside the function, so that exports with different
// signatures fit into one table and one checker.
struct Row {
    const char* what;
    std::function<uint32_t(Library&)> call;
    // Mostly the result of PublicNumber. For EncodeDriveLabel and GetDrivesMask it is the returned
    // value itself, which is no status.
    uint32_t expected;
    Reach reach;
};

// Operation codes that change a device or what it stores.
const std::set<uint8_t> kChanging = {0x04, 0x0A, 0x15, 0x2A, 0x3B, 0x4C};

// The order of the rows carries no meaning, since Check gives each of them a new machine and
// library. A new row must pick its Reach by what the call may send before it gives up, not by
// whether it fails.
std::vector<Row> Rows()
{
    // Static storage lets the lambdas below name these buffers with an empty capture list, and
    // keeps them alive after this function has returned the rows.
    static uint8_t page[600];
    static uint8_t image[64];
    return {
        // The inventory.
        {"CountAllUnits, no out-parameters", [](Library& l) { return PublicNumber(l.CountAllUnits(nullptr, nullptr)); },
         0, Reach::NoDeviceWrite},
        {"GetAllDrives, no array, 1", [](Library& l) { return PublicNumber(l.GetAllDrives(nullptr, 1)); }, kBad,
         Reach::Nothing},
        {"GetAllDrives, no array, all", [](Library& l) { return PublicNumber(l.GetAllDrives(nullptr, kAll)); }, kBad,
         Reach::Nothing},
        {"GetAllDrives, no array, 0", [](Library& l) { return PublicNumber(l.GetAllDrives(nullptr, 0)); }, 0,
         Reach::NoDeviceWrite},
        {"GetDriveDetails, no record", [](Library& l) { return PublicNumber(l.GetDriveDetails(0, 0, 1, nullptr)); },
         kBad, Reach::Nothing},
        {"CountLogicalDrives, no out-parameter", [](Library& l) { return PublicNumber(l.CountLogicalDrives(nullptr)); },
         0, Reach::NoDeviceWrite},
        {"GetLogDriveInfo, no record", [](Library& l) { return PublicNumber(l.GetLogDriveInfo(0, nullptr)); }, kBad,
         Reach::Nothing},
        {"GetLogDriveInfo, index all ones",
         [](Library& l) {
             // Left unset on purpose: the lookup fails and the row compares the status alone.
             LogicalDriveInfo info;
             return PublicNumber(l.GetLogDriveInfo(kAll, &info));
         },
         SCSI_ERR_NO_LOGICAL_DRIVE, Reach::NoDeviceWrite},
        {"GetRaidLevel, no out-parameter", [](Library& l) { return PublicNumber(l.GetRaidLevel(0, 0, 1, nullptr)); }, 0,
         Reach::NoDeviceWrite},
        // Adapters.
        {"GetAllAdapters, no array, 1", [](Library& l) { return PublicNumber(l.GetAllAdapters(nullptr, 1)); }, kBad,
         Reach::Nothing},
        {"GetAllAdapters, no array, all", [](Library& l) { return PublicNumber(l.GetAllAdapters(nullptr, kAll)); },
         kBad, Reach::Nothing},
        {"GetAdapterDetails, no record", [](Library& l) { return PublicNumber(l.GetAdapterInfo(0, 1, nullptr)); }, kBad,
         Reach::Nothing},
        {"GetAdapterInfo, level 2, no record", [](Library& l) { return PublicNumber(l.GetAdapterInfo(0, 2, nullptr)); },
         kBad, Reach::Nothing},
        {"GetAdapterHazard, no out-parameter", [](Library& l) { return PublicNumber(l.GetAdapterHazard(0, nullptr)); },
         0, Reach::NoDeviceWrite},
        {"GetAdapterHazard, adapter all ones, no out-parameter",
         [](Library& l) { return PublicNumber(l.GetAdapterHazard(kAll, nullptr)); }, ERROR_BAD_DEVICE,
         Reach::NoDeviceWrite},
        {"CloseAdapter, adapter all ones", [](Library& l) { return PublicNumber(l.CloseAdapter(kAll)); },
         ERROR_BAD_DEVICE, Reach::Nothing},
        {"MapAdapter, no out-parameter",
         [](Library& l) { return PublicNumber(l.MapAdapter(ADAPTER_CLASS_SCSI, 0, nullptr, 1)); }, 0,
         Reach::NoDeviceWrite},
        // Raw commands.
        {"IssueDeviceCmd, no block",
         [](Library& l) {
             // The destination and the block length are both valid here, so the refusal can come
             // from nothing but the missing block.
             uint8_t data[36];
             return PublicNumber(l.IssueDeviceCmd(0, 0, 1, nullptr, 6, data, sizeof data));
         },
         kBad, Reach::Nothing},
        {"IssueDeviceCmd, block length 0",
         [](Library& l) {
             // The block pointer is good; a length of 0 is refused because there is not even an
             // operation code to send.
             uint8_t data[36];
             return PublicNumber(l.IssueDeviceCmd(0, 0, 1, kInquiry.get(), 0, data, sizeof data));
         },
         kBad, Reach::Nothing},
        {"IssueDeviceCmd, block length 17",
         [](Library& l) {
             // One more than the longest block of 16 bytes. The block really holds 6, so the
             // length must be refused before anything is copied from it, or the read runs off the
             // heap memory.
             uint8_t data[36];
             return PublicNumber(l.IssueDeviceCmd(0, 0, 1, kInquiry.get(), 17, data, sizeof data));
         },
         kBad, Reach::Nothing},
        {"IssueDeviceCmd, block length all ones",
         [](Library& l) {
             // A length this large must not slip through a signed comparison as -1 or wrap when
             // something is added to it.
             uint8_t data[36];
             return PublicNumber(l.IssueDeviceCmd(0, 0, 1, kInquiry.get(), kAll, data, sizeof data));
         },
         kBad, Reach::Nothing},
        {"IssueDeviceCmd, no destination, 1",
         [](Library& l) { return PublicNumber(l.IssueDeviceCmd(0, 0, 1, kInquiry.get(), 6, nullptr, 1)); }, kBad,
         Reach::Nothing},
        {"IssueDeviceCmd, no destination, all",
         [](Library& l) { return PublicNumber(l.IssueDeviceCmd(0, 0, 1, kInquiry.get(), 6, nullptr, kAll)); }, kBad,
         Reach::Nothing},
        {"IssueDeviceCmd, no destination, 0",
         [](Library& l) { return PublicNumber(l.IssueDeviceCmd(0, 0, 1, kInquiry.get(), 6, nullptr, 0)); }, 0,
         Reach::NoDeviceWrite},
        {"IssueDeviceCmd, destination length all ones",
         [](Library& l) {
             // This one succeeds although the stated length is far beyond the real 36 bytes. The
             // block asks for 36, so what comes back fits; code that cleared or filled the
             // destination by its stated length would run over the stack.
             uint8_t data[36];
             return PublicNumber(l.IssueDeviceCmd(0, 0, 1, kInquiry.get(), 6, data, kAll));
         },
         0, Reach::NoDeviceWrite},
        {"SendDeviceData, no block",
         [](Library& l) { return PublicNumber(l.SendDeviceData(0, 0, 1, nullptr, 10, image, sizeof image)); }, kBad,
         Reach::Nothing},
        {"SendDeviceData, block length all ones",
         [](Library& l) { return PublicNumber(l.SendDeviceData(0, 0, 1, kWrite10OneBlock.get(), kAll, page, 512)); },
         kBad, Reach::Nothing},
        {"SendDeviceData, no source, 1",
         [](Library& l) { return PublicNumber(l.SendDeviceData(0, 0, 1, kWrite10OneBlock.get(), 10, nullptr, 1)); },
         kBad, Reach::Nothing},
        {"SendDeviceData, no source, all",
         [](Library& l) { return PublicNumber(l.SendDeviceData(0, 0, 1, kWrite10OneBlock.get(), 10, nullptr, kAll)); },
         kBad, Reach::Nothing},
        {"SendDeviceData, no source, 0, block with a data phase",
         [](Library& l) { return PublicNumber(l.SendDeviceData(0, 0, 1, kWrite10OneBlock.get(), 10, nullptr, 0)); },
         kBad, Reach::Nothing},
        {"SendDeviceData, source shorter than the data phase",
         [](Library& l) { return PublicNumber(l.SendDeviceData(0, 0, 1, kWrite10OneBlock.get(), 10, page, 1)); }, kBad,
         Reach::Nothing},
        {"SendDeviceData, 64 KiB data phase",
         [](Library& l) {
             // As long as the data phase of the block, so the check for a source that is too short
             // does not apply and the row reaches the limit on the transfer size. Static because
             // 64 KiB is a lot for a stack.
             static uint8_t big[65536];
             return PublicNumber(l.SendDeviceData(0, 0, 1, kWriteBuffer64k.get(), 10, big, sizeof big));
         },
         SCSI_ERR_DATA_TOO_LONG, Reach::NoDeviceWrite},
        {"SendDeviceData, no source, 0, block without a data phase",
         [](Library& l) { return PublicNumber(l.SendDeviceData(0, 0, 1, kTestUnitReady.get(), 6, nullptr, 0)); }, 0,
         Reach::NoDeviceWrite},
        // Drive commands.
        {"FWDownload, no image, 1", [](Library& l) { return PublicNumber(l.FirmwareDownload(0, 0, 1, nullptr, 1, 0)); },
         kBad, Reach::Nothing},
        {"FWDownload, no image, all",
         [](Library& l) { return PublicNumber(l.FirmwareDownload(0, 0, 1, nullptr, kAll, 0)); }, kBad, Reach::Nothing},
        {"StartDST, code all ones (7: refused by the drive)",
         [](Library& l) { return PublicNumber(l.StartDst(0, 0, 1, kAll)); }, 2, Reach::NoDeviceWrite},
        {"GetDstResults, entry all ones",
         [](Library& l) {
             // A row compares a single number, so a wrong result is folded into the status: when
             // the call succeeds but the result is not 8, 0xBAD is returned, which cannot equal
             // the expected 0. A failing status is passed on as it is.
             uint32_t result = 0;
             const uint32_t s = PublicNumber(l.GetDstResults(0, 0, 1, kAll, &result));
             return s == 0 && result != 8 ? 0xBADu : s;
         },
         0, Reach::NoDeviceWrite},
        {"ReadLogPage32h, no destination, 1",
         [](Library& l) { return PublicNumber(l.ReadLogPage32h(0, 0, 1, nullptr, 1)); }, kBad, Reach::Nothing},
        {"ReadLogPage32h, no destination, all",
         [](Library& l) { return PublicNumber(l.ReadLogPage32h(0, 0, 1, nullptr, kAll)); }, kBad, Reach::Nothing},
        {"WriteLogPage32h, no source, 1",
         [](Library& l) { return PublicNumber(l.WriteLogPage32h(0, 0, 1, nullptr, 1)); }, kBad, Reach::Nothing},
        {"WriteLogPage32h, no source, all",
         [](Library& l) { return PublicNumber(l.WriteLogPage32h(0, 0, 1, nullptr, kAll)); }, kBad, Reach::Nothing},
        {"DriveReadiness, no out-parameter",
         [](Library& l) { return PublicNumber(l.DriveReadiness(0, 0, 1, nullptr)); }, 0, Reach::NoDeviceWrite},
        {"ExerciseTargets, bus beyond the adapter's",
         [](Library& l) { return PublicNumber(l.ExerciseTargets(0, 7, 255, 1)); }, ERROR_DEV_NOT_EXIST,
         Reach::NoDeviceWrite},
        {"ExerciseTargets, target all ones", [](Library& l) { return PublicNumber(l.ExerciseTargets(0, 0, kAll, 1)); },
         0, Reach::NoDeviceWrite},
        {"ExerciseTargets, time factor all ones (negative)",
         [](Library& l) { return PublicNumber(l.ExerciseTargets(0, 0, 255, kAll)); }, 0, Reach::NoDeviceWrite},
        // Volume letters.
        {"DecodeDriveMask, no text, 1", [](Library&) { return PublicNumber(DecodeDriveMask(0x4, nullptr, 1)); }, kBad,
         Reach::Nothing},
        {"DecodeDriveMask, no text, all", [](Library&) { return PublicNumber(DecodeDriveMask(kAll, nullptr, kAll)); },
         kBad, Reach::Nothing},
        {"DecodeDriveMask, no text, 0", [](Library&) { return PublicNumber(DecodeDriveMask(kAll, nullptr, 0)); }, 0,
         Reach::Nothing},
        {"EncodeDriveLabel, no label", [](Library&) { return EncodeDriveLabel(nullptr); }, 0, Reach::Nothing},
        {"GetDrivesMask, address all ones", [](Library& l) { return l.GetDrivesMask(kAll, kAll, kAll); }, 0,
         Reach::NoDeviceWrite},
    };
}

// Every device-level export with an adapter, channel or target number that
// names nothing on the machine (the low byte counts: 0x1FF is adapter 255).
std::vector<Row> AddressRows(uint32_t adapter, uint32_t channel, uint32_t target, uint32_t expected)
{
    // The [=] lambdas copy the three address numbers, but statics are not captured; they refer to
    // these same buffers, which outlive the returned rows.
    static uint8_t page[600];
    static uint8_t image[64];
    return {
        {"GetDriveDetails",
         [=](Library& l) {
             // The status of this row is fixed and ignores the expected parameter: GetDriveDetails
             // answers ERROR_DIRECT_ACCESS_HANDLE for an unknown adapter too, where the other rows
             // of this table get ERROR_BAD_DEVICE.
             DeviceRecord record;
             return PublicNumber(l.GetDriveDetails(adapter, channel, target, &record));
         },
         ERROR_DIRECT_ACCESS_HANDLE, Reach::NoDeviceWrite},
        {"IssueDeviceCmd",
         [=](Library& l) {
             // Block, length and destination are all valid, so the address alone decides the
             // status.
             uint8_t data[36];
             return PublicNumber(l.IssueDeviceCmd(adapter, channel, target, kInquiry.get(), 6, data, sizeof data));
         },
         expected, Reach::NoDeviceWrite},
        {"SendDeviceData",
         [=](Library& l) {
             // 512 bytes match the one block that the command writes. A shorter source would be
             // refused as a bad argument before the address mattered.
             return PublicNumber(l.SendDeviceData(adapter, channel, target, kWrite10OneBlock.get(), 10, page, 512));
         },
         expected, Reach::NoDeviceWrite},
        {"FWDownload",
         [=](Library& l) { return PublicNumber(l.FirmwareDownload(adapter, channel, target, image, sizeof image, 0)); },
         expected, Reach::NoDeviceWrite},
        {"FormatDrive", [=](Library& l) { return PublicNumber(l.FormatDrive(adapter, channel, target)); }, expected,
         Reach::NoDeviceWrite},
        {"WriteLogPage32h",
         [=](Library& l) { return PublicNumber(l.WriteLogPage32h(adapter, channel, target, page, sizeof page)); },
         expected, Reach::NoDeviceWrite},
        {"StartDST", [=](Library& l) { return PublicNumber(l.StartDst(adapter, channel, target, 1)); }, expected,
         Reach::NoDeviceWrite},
    };
}

// Runs one row on a machine of its own, then judges it twice: by the returned number, and by the
// log of what the machine was asked to do. Since nothing is shared between rows, a failing row
// cannot disturb the next one.
void Check(const Row& row)
{
    SCOPED_TRACE(row.what);
    auto machine = MachineFor(kArgumentsMachine);
    auto library = LibraryOver(machine);
    // Drops whatever was logged while the library was set up, so that the checks below see the
    // requests of this call alone. It must stay between building the library and making the call.
    machine->ClearLog();
    EXPECT_EQ(row.call(*library), row.expected);
    // The strict rows are counted by kind of request: neither an adapter opened nor a control
    // request sent. This catches a call that returns the right status but checks its arguments too
    // late.
    if (row.reach == Reach::Nothing) {
        EXPECT_EQ(testing::RequestsOf(*machine, sim::Operation::Open).size(), 0u);
        EXPECT_EQ(testing::RequestsOf(*machine, sim::Operation::Control).size(), 0u);
    }
    // This runs for every row, also the strict ones, and looks at each request from two sides: the
    // direction of its data and its operation code.
    for (const sim::Request& request : testing::WholeLog(*machine)) {
        // A data-out command may reach a port that has no such bus, which
        // refuses it; none may reach a device.
        if (request.direction == sim::DataDirection::Out) {
            // A nonzero result means the request was refused.
            EXPECT_NE(request.result, 0u) << testing::Hex(request.command);
        }
        // The direction alone is not enough: FORMAT UNIT (0x04) can erase a disk without sending
        // it any data. So no request that succeeded may carry a code from kChanging, whichever way
        // its data went.
        if (!request.command.empty() && request.result == 0) {
            EXPECT_EQ(kChanging.count(request.command[0]), 0u) << testing::Hex(request.command);
        }
    }
    std::vector<uint8_t> image;
    // The disk at 0:0:1 is the one that takes firmware. False means it has no image put together,
    // so the contents of the vector are not looked at.
    EXPECT_FALSE(machine->AssembledImage(0, 0, 1, 0, &image));
}

TEST(ExportArguments, NullPointersLengthsLevelsAndModes)
{
    // Rows() is evaluated once and the temporary vector lives until the loop ends.
    for (const Row& row : Rows()) Check(row);
}

TEST(ExportArguments, AddressesBeyondTheMachine)
{
    // The machine has adapters 0 and 1, and adapter 0 has one channel with a disk at target 1.
    // Each place breaks one of the three numbers and keeps the other two valid.
    struct Place {
        uint32_t adapter, channel, target;
        // An unknown adapter gives ERROR_BAD_DEVICE. An unknown channel or target behind an
        // adapter that exists gives ERROR_DIRECT_ACCESS_HANDLE.
        uint32_t expected;
    } places[] = {
        {9, 0, 1, ERROR_BAD_DEVICE},
        {kAll, 0, 1, ERROR_BAD_DEVICE},
        {0x1FF, 0, 1, ERROR_BAD_DEVICE},
        {0, 7, 1, ERROR_DIRECT_ACCESS_HANDLE},
        {0, kAll, 1, ERROR_DIRECT_ACCESS_HANDLE},
        {0, 0, 200, ERROR_DIRECT_ACCESS_HANDLE},
        {0, 0, kAll, ERROR_DIRECT_ACCESS_HANDLE},
    };
    for (const Place& p : places) {
        // Prints the numbers as passed and in decimal, so 0x1FF appears as 511. Check adds the
        // name of the export, and a failure then shows both.
        SCOPED_TRACE(std::to_string(p.adapter) + ":" + std::to_string(p.channel) + ":" + std::to_string(p.target));
        // Seven places times seven exports make 49 calls. The rows are built anew for each place
        // because the address is bound into them.
        for (const Row& row : AddressRows(p.adapter, p.channel, p.target, p.expected)) Check(row);
    }
}

// A level, mode or class out of range leaves the caller's memory as it was.
TEST(ExportArguments, RefusedLevelsAndModesWriteNothing)
{
    auto machine = MachineFor(kArgumentsMachine);
    auto library = LibraryOver(machine);
    // 1 and 2 are the levels that exist, so 0 and 3 are their nearest neighbours on either side.
    for (uint32_t level : {0u, 3u, kAll}) {
        AdapterInfo info;
        std::memset(&info, 0xEE, sizeof info);
        EXPECT_EQ(PublicNumber(library->GetAdapterInfo(0, level, &info)), kBad) << level;
        // The record starts with the adapter index, which would be 0 here, so a call that had
        // begun to fill it would have changed this byte.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(&info)[0], 0xEE);
    }
    // A bad mode is reported as ERROR_BAD_DEVICE, not as the bad argument that a bad level gives.
    for (uint32_t mode : {0u, 3u, kAll}) {
        // An arbitrary mark that shows whether the call stored anything.
        uint32_t out = 77;
        EXPECT_EQ(PublicNumber(library->MapAdapter(ADAPTER_CLASS_SCSI, 0, &out, mode)), ERROR_BAD_DEVICE) << mode;
        EXPECT_EQ(out, 77u);
    }
    uint32_t out = 77;
    // The mode is valid in these two calls; first the class and then the number within the class
    // is out of range. Both share one mark, which is checked after the second.
    EXPECT_EQ(PublicNumber(library->MapAdapter(kAll, 0, &out, 1)), ERROR_BAD_DEVICE);
    EXPECT_EQ(PublicNumber(library->MapAdapter(ADAPTER_CLASS_SCSI, kAll, &out, 1)), ERROR_BAD_DEVICE);
    EXPECT_EQ(out, 77u);
    uint32_t hazard = 77;
    EXPECT_EQ(PublicNumber(library->GetAdapterHazard(kAll, &hazard)), ERROR_BAD_DEVICE);
    // This export differs from the ones above: the refused call does store a value, and 9 replaces
    // the mark.
    EXPECT_EQ(hazard, 9u);
    char text[4] = {'x', 'x', 'x', 'x'};
    // Every bit of the mask is set, so there would be text to write, but a length of 0 leaves no
    // room even for the terminator.
    EXPECT_EQ(DecodeDriveMask(kAll, text, 0), status::kOk);
    EXPECT_EQ(text[0], 'x');
    // With room for one character the terminator takes it: the text is cut to an empty string, the
    // call still succeeds, and the second character stays as it was.
    EXPECT_EQ(DecodeDriveMask(kAll, text, 1), status::kOk);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[1], 'x');
}

// An optional out-parameter left out changes nothing else: the same status and
// the same commands as with one.
TEST(ExportArguments, SkippedOutParametersSendTheSameCommands)
{
    // The out-parameter is an argument of the function, so the same lambda runs once with a
    // pointer and once with null, and nothing else can differ between the two runs.
    struct Pair {
        const char* what;
        std::function<uint32_t(Library&, uint32_t*)> call;
    } pairs[] = {
        {"GetSmartState", [](Library& l, uint32_t* out) { return PublicNumber(l.GetSmartState(0, 0, 1, out)); }},
        {"CheckDSTsense", [](Library& l, uint32_t* out) { return PublicNumber(l.CheckDstSense(0, 0, 1, out)); }},
        {"GetDstResults", [](Library& l, uint32_t* out) { return PublicNumber(l.GetDstResults(0, 0, 1, 0, out)); }},
        {"GetCompletionTime",
         [](Library& l, uint32_t* out) { return PublicNumber(l.GetCompletionTime(0, 0, 1, out)); }},
        {"DriveReadiness", [](Library& l, uint32_t* out) { return PublicNumber(l.DriveReadiness(0, 0, 1, out)); }},
        {"GetRaidLevel", [](Library& l, uint32_t* out) { return PublicNumber(l.GetRaidLevel(0, 0, 1, out)); }},
        {"GetAdapterHazard", [](Library& l, uint32_t* out) { return PublicNumber(l.GetAdapterHazard(0, out)); }},
        {"CountLogicalDrives", [](Library& l, uint32_t* out) { return PublicNumber(l.CountLogicalDrives(out)); }},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        auto given = MachineFor(kArgumentsMachine);
        // The library whose call receives a real out-parameter; withoutOut below is the one that
        // gets null.
        auto withOut = LibraryOver(given);
        // The value that comes back is not compared, just the status and the commands.
        uint32_t out = 0;
        const uint32_t expected = pair.call(*withOut, &out);
        // A second machine from the same description, with its own library. Reusing the first
        // would let state left by the first call, or an answer the library still remembers, change
        // which commands the second one sends.
        auto skipped = MachineFor(kArgumentsMachine);
        auto withoutOut = LibraryOver(skipped);
        EXPECT_EQ(pair.call(*withoutOut, nullptr), expected);
        // The equal status alone would not show a call that stops early when it has nowhere to
        // store its answer; the list of commands does.
        EXPECT_EQ(CommandsSent(*skipped), CommandsSent(*given));
    }
}

} // namespace
} // namespace veldrane
