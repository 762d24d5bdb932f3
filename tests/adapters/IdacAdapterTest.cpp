// The IDAC adapter over simulated controllers: the RAID driver's request of
// each kind of command byte for byte, what it refuses without sending
// anything, how it reads the driver's completion codes, the controller index
// of the driver device, and the hazard rule with the vendor array library.
#include "adapters/idac/IdacAdapter.h"

#include "adapters/idac/VendorArrayLibrary.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "common/Bytes.h"
#include "common/Status.h"
#include "scsi/Layout.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/Refusals.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::BytesFromHex;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;
using testing::OpenAdapterQuietly;
using testing::PathsOf;
using testing::RequestsOf;

constexpr uint32_t kDriverCode = 0x4204C;

// The defaults describe a host with 512 MB, well below the size at which the hazard rule asks the
// vendor library, so tests that leave the memory alone can open the adapter. The two string fields
// are pasted into the JSON as they are and must start with a comma when they are not empty.
struct HostSetup {
    uint32_t memoryMB = 512;
    uint32_t pageSize = 4096;
    bool marker = true;     // "\AfaAppSe.dll" in the system directory
    bool library = true;    // "AfaApi.dll" in the system directory
    std::string controller; // more fields of the controller object
    std::string top;        // more fields of the description
};

// Port 0: an IDAC controller with one disk at channel 0 target 1 (1000
// blocks, without firmware).
std::string IdacMachine(const HostSetup& setup)
{
    std::string files;
    if (setup.marker) files += R"({"path": "C:\\WINNT\\system32\\AfaAppSe.dll"})";
    if (setup.library) {
        // The separating comma is needed only when the marker file was listed first; JSON does not
        // allow a leading comma.
        if (!files.empty()) files += ", ";
        files += R"({"path": "C:\\WINNT\\system32\\AfaApi.dll"})";
    }
    std::string json = R"({"memory": {"totalMB": )";
    json += std::to_string(setup.memoryMB);
    json += R"(, "pageSize": )";
    json += std::to_string(setup.pageSize);
    json += R"(}, "ports": [{"driver": "zqn", "initiatorId": 7, "buses": [{}, {}], "controller": {"family": "idac",
        "members": [{"channel": 0, "target": 1, "type": "disk", "capacityBlocks": 1000}])";
    // Pasted while the controller object is still open, so the text adds fields beside "members".
    // The closing braces follow in the next line.
    json += setup.controller;
    json += "}}], \"files\": [";
    json += files;
    json += "]";
    // The files array is closed and the outer object still open, so this text adds fields at the
    // top level.
    json += setup.top;
    json += "}";
    return json;
}

// The 64 bytes of a logged request with the two bus addresses (bytes 24-31)
// zeroed: they are looked at on their own.
std::string RequestOf(const sim::Request& request)
{
    // The logged input must hold at least 64 bytes, or the copy would run past its end.
    std::vector<uint8_t> bytes(request.input.begin(), request.input.begin() + 64);
    std::fill(bytes.begin() + 24, bytes.begin() + 32, 0);
    return Hex(bytes);
}

std::vector<sim::Request> LibraryCalls(const sim::Machine& machine)
{
    return RequestsOf(machine, Operation::LibraryCall);
}

// Whether the library looked for the controller software's marker.
bool LookedForTheLibrary(const sim::Machine& machine)
{
    // A search counts whether or not it found the file. A host without the controller software
    // therefore still shows that the library was looked for.
    for (const sim::Request& find : RequestsOf(machine, Operation::Find)) {
        if (find.path.find("AfaAppSe.dll") != std::string::npos) return true;
    }
    return false;
}

TEST(IdacAdapter, RequestsOfEveryKindOfCommand)
{
    auto machine = MachineFor(IdacMachine({}));
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->MaxTargets(), 16u);
    EXPECT_STREQ(adapter->Name(), "Quorvel Eta");

    // Length 64, FFh at byte 8, sense room 32; then flags, data length and
    // time-out; the addresses (zeroed here); 16 reserved bytes; the block.
    const struct Case {
        // In the expected requests bytes 5 and 6 hold channel and target, and byte 10 the length
        // of the command block. FORMAT UNIT in goes to channel 1 target 5, hence 01 05, and its
        // 6-byte block gives 06. The flags at byte 12 start with 48h for commands in and 88h for
        // commands out.
        const char* what;
        bool in;
        uint8_t channel, target;
        const char* cdb;
        const char* request;
        // The public number of the result. 2 is CHECK CONDITION from the disk, and the handle
        // error belongs to the case sent to channel 1 target 5, where there is no disk.
        uint32_t status;
        // The direction the simulated driver saw. FORMAT UNIT out has the flags of a command out
        // but a data length of 0, so it counts as None.
        sim::DataDirection direction;
    } cases[] = {
        // INQUIRY with allocation length 0 still declares 32 bytes in.
        {"INQUIRY in, allocation 0", true, 0, 1, "12 00 00 00 00 00",
         "40 00 00 00 00 00 01 00 FF 00 06 20 48 00 01 00 20 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         0, sim::DataDirection::In},
        // FORMAT UNIT in: time-out 7500 (1D4Ch), data length raised to 32.
        {"FORMAT UNIT in", true, 1, 5, "04 00 00 00 00 00",
         "40 00 00 00 00 01 05 00 FF 00 06 20 48 00 01 00 20 00 00 00 4C 1D 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         ERROR_DIRECT_ACCESS_HANDLE, sim::DataDirection::In},
        // FORMAT UNIT out keeps time-out 5 and declares no data.
        {"FORMAT UNIT out", false, 0, 1, "04 00 00 00 00 00",
         "40 00 00 00 00 00 01 00 FF 00 06 20 88 00 01 00 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         0, sim::DataDirection::None},
        // WRITE BUFFER out of 512 bytes: time-out 600 (258h); the disk has no
        // firmware and refuses it (CHECK CONDITION).
        {"WRITE BUFFER out", false, 0, 1, "3B 05 00 00 00 00 00 02 00 00",
         "40 00 00 00 00 00 01 00 FF 00 0A 20 88 00 01 00 00 02 00 00 58 02 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3B 05 00 00 00 00 00 02 00 00 00 00 00 00 00 00",
         2, sim::DataDirection::Out},
        // WRITE BUFFER in keeps time-out 5.
        {"WRITE BUFFER in", true, 0, 1, "3B 05 00 00 00 00 00 00 00 00",
         "40 00 00 00 00 00 01 00 FF 00 0A 20 48 00 01 00 20 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3B 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         2, sim::DataDirection::In},
        // A 16-byte block fills the whole field.
        {"a 16-byte block", true, 0, 1, "9E 10 00 00 00 00 00 00 00 00 00 00 00 20 00 00",
         "40 00 00 00 00 00 01 00 FF 00 10 20 48 00 01 00 20 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 9E 10 00 00 00 00 00 00 00 00 00 00 00 20 00 00",
         2, sim::DataDirection::In},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> cdb = BytesFromHex(c.cdb);
        // Clears what the open and the previous case logged, so that the single entry expected
        // below is this case's own request.
        machine->ClearLog();
        const auto length = static_cast<uint32_t>(cdb.size());
        const Status result = c.in ? adapter->CommandIn(c.channel, c.target, cdb.data(), length)
                                   : adapter->CommandOut(c.channel, c.target, cdb.data(), length);
        EXPECT_EQ(PublicNumber(result), c.status);
        const std::vector<sim::Request> log = machine->Log();
        // The checks below index the first entry, so a wrong count has to stop the test here.
        ASSERT_EQ(log.size(), 1u) << "the driver device stays open";
        EXPECT_EQ(log[0].path, "\\\\.\\ZQN0");
        EXPECT_EQ(log[0].code, kDriverCode);
        EXPECT_EQ(log[0].inSize, 64u);
        EXPECT_EQ(log[0].outSize, 64u);
        EXPECT_EQ(RequestOf(log[0]), c.request);
        EXPECT_EQ(log[0].direction, c.direction);
        // The sense area lies right behind the request, the data area behind
        // it; the driver reaches both through the host's bus addresses.
        const uint32_t data = ReadLe32(&log[0].input[24]);
        // Byte 24 holds the bus address of the data and byte 28 that of the sense area. Both are
        // turned back into host pointers before they are compared with the adapter's buffer.
        const uint32_t sense = ReadLe32(&log[0].input[28]);
        EXPECT_EQ(machine->FromBusAddress(data), adapter->GetBuffer(0));
        EXPECT_EQ(machine->FromBusAddress(sense), adapter->GetBuffer(0) - 32);
    }
}

TEST(IdacAdapter, RefusalsSendNothing)
{
    auto machine = MachineFor(IdacMachine({}));
    auto library = LibraryOver(machine);
    OpenAdapterQuietly(*library, *machine);
    Adapter* adapter = library->Adapters().FindAdapter(0, 0);
    ASSERT_NE(adapter, nullptr);
    // The data area holds 32768 bytes. 65 blocks of 512 bytes are 33280, and the READ BUFFER block
    // asks for 008001h = 32769, one byte too many. The 17-byte block would not fit the 16-byte
    // field at the end of the request.
    testing::ExpectRefusedUnsent(
        *adapter, *machine, 0, 1,
        {
            {"no block", "", SCSI_ERR_BAD_ARGUMENT},
            {"a block longer than the request's 16 bytes", "88 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00",
             SCSI_ERR_BAD_ARGUMENT},
            {"READ(10) of 65 blocks, beyond the data area", "28 00 00 00 00 00 00 00 41 00", SCSI_ERR_DATA_TOO_LONG},
            {"READ BUFFER of 32769 bytes", "3C 02 00 00 00 00 00 80 01 00", SCSI_ERR_DATA_TOO_LONG},
        });
    // A null block is refused even though its length, 6, would be acceptable.
    EXPECT_EQ(adapter->CommandIn(0, 1, nullptr, 6), status::kBadArgument);
}

TEST(IdacAdapter, CompletionCodesOfTheDriver)
{
    // READ(6) of block 1000 of a disk of 1000 blocks: CHECK CONDITION, fixed
    // sense of ILLEGAL REQUEST, LOGICAL BLOCK ADDRESS OUT OF RANGE.
    const uint8_t pastTheEnd[6] = {0x08, 0x00, 0x03, 0xE8, 0x01, 0x00};
    // The fault text is pasted into the controller's description. The first two rows have none and
    // get their results from the machine itself: target 1 rejects block 03E8h = 1000, since the
    // last block of the disk is 999, and target 2 has no disk. The other rows send the same
    // command to target 1, so the difference comes from the forced completion or host error alone.
    struct Row {
        const char* what;
        const char* fault;
        uint8_t target;
        Status status;
        uint32_t senseLength;
    } rows[] = {
        {"completion 1: the disk's status and its 18 sense bytes", "", 1, scsi::kCheckCondition, 18},
        {"completion 10: no disk there", "", 2, status::kDirectAccessHandle, 0},
        {"completion 18: the device status", R"(, "driverFault": {"completion": 18})", 1, status::kOk, 0},
        {"another completion code, passed up", R"(, "driverFault": {"completion": 4})", 1, Status::Device(4), 0},
        {"completion 0: the driver wrote none", R"(, "driverFault": {"completion": 0})", 1, status::kIoDevice, 0},
        {"a host error", R"(, "driverFault": {"hostError": 31})", 1, status::kGenFailure, 0},
    };
    // A fault is part of the machine's description, so each row needs a machine, a library and an
    // adapter of its own.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HostSetup setup;
        setup.controller = row.fault;
        auto machine = MachineFor(IdacMachine(setup));
        auto library = LibraryOver(machine);
        OpenAdapterQuietly(*library, *machine);
        Adapter* adapter = library->Adapters().FindAdapter(0, 0);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->CommandIn(0, row.target, pastTheEnd, 6), row.status);
        // The request's own sense area, whatever the reply says.
        uint8_t* sense = nullptr;
        // A start value that no row expects, so a length that was never written is noticed.
        uint32_t length = 99;
        ASSERT_TRUE(adapter->GetControllerData(&sense, &length));
        EXPECT_EQ(sense, adapter->GetBuffer(0) - 32);
        // After a host error only the place of the sense area is checked; the test leaves open
        // what length is reported then.
        if (row.status != status::kGenFailure) {
            EXPECT_EQ(length, row.senseLength);
        }
        if (row.senseLength == 18) {
            // 70h is the fixed format, 05 in byte 2 the sense key ILLEGAL REQUEST and 21h in byte
            // 12 the out of range address. Byte 7 announces 0Ah = 10 further bytes after the first
            // 8, which gives the 18 expected above.
            EXPECT_EQ(Hex(sense, 14), "70 00 05 00 00 00 00 0A 00 00 00 00 21 00");
        }
    }
}

TEST(IdacAdapter, ControllerDataCappedAtTheSenseArea)
{
    auto machine = MachineFor(IdacMachine({}));
    auto library = LibraryOver(machine);
    // This adapter is made directly and not opened, so it starts without a transfer buffer.
    IdacAdapter adapter(library->Context(), 0, 49152);
    uint8_t* sense = nullptr;
    // Must still be 7 after the refused call: when there is no buffer the length is left alone.
    uint32_t length = 7;
    EXPECT_FALSE(adapter.GetControllerData(&sense, &length)) << "no transfer buffer yet";
    EXPECT_EQ(length, 7u);
    // Asking for a buffer is what creates it; from here on the controller data can be fetched.
    uint8_t* data = adapter.GetBuffer(1);
    ASSERT_NE(data, nullptr);
    // The 64-byte request and the 32-byte sense area lie in front of the data, so the request
    // starts at data - 96. Its byte 11 is the sense length, which is 20h in the requests sent.
    // With 200 there, the adapter has to report 32, the size of the area.
    data[-96 + 11] = 200; // a sense length beyond the area, as a driver might leave it
    ASSERT_TRUE(adapter.GetControllerData(&sense, &length));
    EXPECT_EQ(sense, data - 32);
    EXPECT_EQ(length, 32u);
}

TEST(IdacAdapter, DriverDevicesNumberTheIdacPortsOnly)
{
    // Ports 1 and 3 are IDAC controllers, 0 and 2 plain SCSI ports.
    auto machine = MachineFor(R"({"ports": [
        {"number": 0, "driver": "aic78xx", "initiatorId": 7, "buses": [{}]},
        {"number": 1, "driver": "zqn", "initiatorId": 7, "buses": [{}], "controller": {"family": "idac"}},
        {"number": 2, "driver": "aic78xx", "initiatorId": 7, "buses": [{}]},
        {"number": 3, "driver": "zqnscsi", "initiatorId": 7, "buses": [{}], "controller": {"family": "idac"}}]})");
    auto library = LibraryOver(machine);
    // The adapters are built before the log is cleared in the loop. The open and the INQUIRY
    // commands seen there therefore come from FindAdapter.
    ASSERT_EQ(library->Adapters().BuildAdapters(), status::kOk);
    // The device number counts IDAC ports only: port 1 is the first and gets ZQN0, port 3 is the
    // second and gets ZQN1. Both driver names, "zqn" and "zqnscsi", count.
    for (const auto& [port, path] : {std::pair{1u, "\\\\.\\ZQN0"}, std::pair{3u, "\\\\.\\ZQN1"}}) {
        SCOPED_TRACE(port);
        machine->ClearLog();
        // The cast gives null when the port was given another kind of adapter, so this also checks
        // that the IDAC ports were recognised.
        auto* adapter = dynamic_cast<IdacAdapter*>(library->Adapters().FindAdapter(0, port));
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(PathsOf(*machine, Operation::Open), std::vector<std::string>{path});
        // The bus scan reached the driver: 16 targets on the one bus.
        EXPECT_EQ(testing::CommandsSent(*machine, 0x12).size(), 16u);
    }
}

TEST(IdacAdapter, ADriverDeviceThatDoesNotOpenLeavesEveryCommand110)
{
    HostSetup setup;
    setup.controller = R"(, "driverDevice": false)";
    auto machine = MachineFor(IdacMachine(setup));
    auto library = LibraryOver(machine);
    IdacAdapter adapter(library->Context(), 0, 49152);
    // Opening the adapter reports success although the driver device is not there. The failure
    // comes out with each command instead.
    EXPECT_EQ(adapter.Open(), status::kOk);
    machine->ClearLog();
    // Six zero bytes are TEST UNIT READY, a command without data.
    const uint8_t ready[6] = {};
    EXPECT_EQ(adapter.CommandIn(0, 1, ready, 6), status::kOpenFailed);
    EXPECT_EQ(adapter.CommandOut(0, 1, ready, 6), status::kOpenFailed);
    // The failed open is not tried again: neither command leaves a request in the log.
    EXPECT_TRUE(machine->Log().empty());
}

// The hazard by host memory, the number the controller reports at byte 284
// and whether the vendor library can be reached.
TEST(IdacAdapter, HazardTable)
{
    // The library is asked only when the host has more than 3072 MB. Its number then decides: 4624
    // clears the adapter, 4623 is a hazard. When the number can't be had, because the marker, the
    // file, the open, the information or its function fails, the answer is a hazard as well, even
    // though the controller would report 4624.
    struct Row {
        const char* what;
        uint32_t memoryMB;
        // The verdict must not depend on the page size. 4096 MB are 1048576 pages of 4 KB but only
        // 2048 pages of 2 MB, and 4623 is a hazard with both.
        uint32_t pageSize;
        uint32_t number;
        bool marker, library;
        const char* more; // controller fields
        const char* top;  // description fields
        uint32_t hazard;
        bool asksLibrary;
    } rows[] = {
        {"2048 MB never asks the library", 2048, 4096, 1, true, true, "", "", 0, false},
        {"3072 MB is not above", 3072, 4096, 1, true, true, "", "", 0, false},
        {"3073 MB, 4624", 3073, 4096, 4624, true, true, "", "", 0, true},
        {"4096 MB, 4624", 4096, 4096, 4624, true, true, "", "", 0, true},
        {"4096 MB, 4623", 4096, 4096, 4623, true, true, "", "", 1, true},
        {"4096 MB in 2 MB pages, 4623", 4096, 2097152, 4623, true, true, "", "", 1, true},
        {"8192 MB in 2 MB pages, 4624", 8192, 2097152, 4624, true, true, "", "", 0, true},
        {"4096 MB, no controller software", 4096, 4096, 4624, false, true, "", "", 1, true},
        {"4096 MB, no library file", 4096, 4096, 4624, true, false, "", "", 1, true},
        {"4096 MB, the open refused", 4096, 4096, 4624, true, true,
         R"(, "libraryFaults": [{"call": "FsaOpenAdapterA", "result": 0}])", "", 1, true},
        {"4096 MB, the information not filled", 4096, 4096, 4624, true, true,
         R"(, "libraryFaults": [{"call": "FsaGetGeneralInformation"}])", "", 1, true},
        {"4096 MB, the information function missing", 4096, 4096, 4624, true, true, "",
         R"(, "arrayLibrary": {"missingFunctions": ["FsaGetGeneralInformation"]})", 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HostSetup setup;
        setup.memoryMB = row.memoryMB;
        setup.pageSize = row.pageSize;
        setup.marker = row.marker;
        setup.library = row.library;
        // The brace closes the information object, so the row's extra text adds fields to the
        // controller and not to the information.
        setup.controller = R"(, "information": {"hazardNumber": )" + std::to_string(row.number) + "}" + row.more;
        setup.top = row.top;
        auto machine = MachineFor(IdacMachine(setup));
        auto library = LibraryOver(machine);
        uint32_t hazard = 99;
        // The call itself succeeds in every row; the hazard is reported through the pointer and
        // not as an error.
        EXPECT_EQ(PublicNumber(library->GetAdapterHazard(0, &hazard)), 0u);
        EXPECT_EQ(hazard, row.hazard);
        EXPECT_EQ(LookedForTheLibrary(*machine), row.asksLibrary);
        // The adapter refuses to open, and stays away from the driver, with
        // the hazard.
        machine->ClearLog();
        // The log was cleared after the verdict, so any open or library call found below was made
        // by fetching or opening the adapter.
        Adapter* adapter = library->Adapters().FindAdapter(0, 0);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(PublicNumber(adapter->Open()), row.hazard == 1 ? SCSI_ERR_HAZARD : 0u);
        EXPECT_EQ(PathsOf(*machine, Operation::Open).empty(), row.hazard == 1);
        // The first verdict is kept: opening the adapter does not call the vendor library a second
        // time.
        EXPECT_TRUE(LibraryCalls(*machine).empty()) << "decided once";
    }
}

TEST(IdacAdapter, HazardCallsOfTheVendorLibrary)
{
    HostSetup setup;
    // More than 3072 MB, otherwise the library would not be asked and there would be no calls to
    // look at.
    setup.memoryMB = 4096;
    auto machine = MachineFor(IdacMachine(setup));
    {
        // The inner block ends the library's life while the machine, which keeps the log, lives
        // on. That makes the unloading visible after the block.
        auto library = LibraryOver(machine);
        ASSERT_EQ(library->Adapters().BuildAdapters(), status::kOk);
        machine->ClearLog();
        EXPECT_EQ(library->Adapters().AdapterHazard(0), 0u);
        // The order follows the decision: memory and page size, then the marker in the system
        // directory, and only then the vendor library. Its functions are all looked up before the
        // first call, which names the driver device.
        testing::ExpectRequests(
            *machine, {
                          {.operation = Operation::Memory},
                          {.operation = Operation::PageInformation},
                          {.operation = Operation::SystemDirectory},
                          {.operation = Operation::Find, .path = "C:\\WINNT\\system32\\AfaAppSe.dll", .result = 0},
                          {.operation = Operation::LibraryLoad, .path = "AfaApi.dll", .result = 0},
                          {.operation = Operation::LibraryFunction, .result = 0},
                          {.operation = Operation::LibraryFunction, .result = 0},
                          {.operation = Operation::LibraryFunction, .result = 0},
                          {.operation = Operation::LibraryFunction, .result = 0},
                          {.operation = Operation::LibraryFunction, .result = 0},
                          {.operation = Operation::LibraryFunction, .result = 0},
                          {.operation = Operation::LibraryCall, .path = "\\\\.\\ZQN0", .result = 1},
                          {.operation = Operation::LibraryCall},
                          {.operation = Operation::LibraryCall},
                      });
        const std::vector<sim::Request> names = RequestsOf(*machine, Operation::LibraryFunction);
        // Six functions are looked up although the hazard check calls only three of them.
        const char* expected[] = {"FsaOpenAdapterA",       "FsaCloseAdapter",     "FsaGetGeneralInformation",
                                  "FsaGetSmartDeviceInfo", "FsaGetContainerList", "FsaGetContainerInfo"};
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].name, expected[i]);
        const std::vector<sim::Request> calls = LibraryCalls(*machine);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].name, "FsaOpenAdapterA");
        EXPECT_EQ(calls[0].arguments, (std::vector<uint32_t>{0, 4605, 0, 0}));
        EXPECT_EQ(calls[1].name, "FsaGetGeneralInformation");
        EXPECT_EQ(calls[2].name, "FsaCloseAdapter");
        // For library calls the index field holds the adapter handle. The information call and the
        // close must both use the one that the open returned, so the handle is closed again after
        // a single question.
        EXPECT_EQ(calls[1].index, calls[0].index) << "the handle the open gave";
        EXPECT_EQ(calls[2].index, calls[0].index);
        // Leaves only what happens while the library is destroyed, so the count after the block is
        // that of the unloading.
        machine->ClearLog();
    }
    // Unloaded with the library.
    EXPECT_EQ(RequestsOf(*machine, Operation::LibraryClose).size(), 1u);
}

TEST(IdacAdapter, FirmwareDownloadToADiskBehindTheController)
{
    auto machine = testing::ExampleMachine("idac.json");
    auto library = LibraryOver(machine);
    // Binary mode keeps the bytes of the image as they are, without line end conversion.
    std::ifstream file(std::string(VELDRANE_EXAMPLES_DIR) + "/firmware/ST318404-B002.bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // This also stops the test when the file could not be read, since the image would then be
    // empty.
    ASSERT_EQ(image.size(), 40960u);
    OpenAdapterQuietly(*library, *machine, 1);
    ASSERT_EQ(PublicNumber(library->FirmwareDownload(1, 1, 2, image.data(), 40960, 0)), 0u);
    // Mode 7 with offsets: 32768 bytes at 0, 8192 at 32768, each out with
    // time-out 600 and its data at the request's data address.
    std::vector<sim::Request> writes;
    for (const sim::Request& request : RequestsOf(*machine, Operation::Control)) {
        // The download can send other commands as well, so only WRITE BUFFER (3Bh) is picked out.
        if (!request.command.empty() && request.command[0] == 0x3B) writes.push_back(request);
    }
    ASSERT_EQ(writes.size(), 2u);
    const struct {
        const char* cdb;
        // The block holds the offset in bytes 3 to 5 and the length in bytes 6 to 8, high byte
        // first. In the second one 00 80 00 is 32768 and 00 20 00 is 8192, and together the two
        // chunks cover the 40960 bytes of the image.
        uint32_t offset, length;
    } chunks[] = {{"3B 07 00 00 00 00 00 80 00 00", 0, 32768}, {"3B 07 00 00 80 00 00 20 00 00", 32768, 8192}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].path, "\\\\.\\ZQN0");
        EXPECT_EQ(Hex(writes[i].command), chunks[i].cdb);
        // Read as a little-endian number, these are the bytes 88 00 01 00, the flags of a command
        // out.
        EXPECT_EQ(ReadLe32(&writes[i].input[12]), 0x00010088u);
        EXPECT_EQ(ReadLe32(&writes[i].input[16]), chunks[i].length);
        EXPECT_EQ(ReadLe32(&writes[i].input[20]), 600u);
        const auto start = image.begin() + chunks[i].offset;
        EXPECT_TRUE(testing::DataSent(writes[i]) == std::vector<uint8_t>(start, start + chunks[i].length));
    }
    std::vector<uint8_t> received;
    // Fetches the image that the simulated disk put together from both chunks; it must equal the
    // file byte for byte.
    ASSERT_TRUE(machine->MemberImage(1, 1, 2, &received));
    EXPECT_TRUE(received == image);
    machine->AdvanceSeconds(31);
    DeviceRecord after{};
    ASSERT_EQ(PublicNumber(library->GetDriveDetails(1, 1, 2, &after)), 0u);
    // Exactly four characters are taken, so the comparison does not need a terminator in the
    // revision field.
    EXPECT_EQ(std::string(after.revision, 4), "B002");
}

} // namespace
} // namespace veldrane
