// The simulated IDAC controller: its driver device and the request it takes,
// laid out by hand; the simulated vendor array library, how it is loaded and
// what each call answers and logs; and what the description reader refuses.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Bytes.h"
#include "sim/DeviceTestCalls.h"
#include "sim/Machine.h"
#include "sim/RequestText.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using ::veldrane::testing::Hex;
using ::veldrane::testing::MachineFor;

// Exercises a simulated IDAC controller from its two sides. On the driver side a DriverCall lays
// out a request, Control sends it, and the test reads the answer from the same buffer. On the
// library side the machine is asked to load the library by name and to look up its functions, and
// its calls are then made directly through the ArrayLibrary interface. MachineWith supplies the
// description most tests share, with room for extra controller fields. Several tests also check
// the last line of the machine's log, which must agree with what the caller sent.
constexpr uint32_t kDriverCode = 0x4204C;

// Ports 0 (SCSI) and 2 (IDAC, one disk at channel 0 target 1 and two
// containers); the library and the controller software installed.
std::string MachineWith(const std::string& controllerFields, const std::string& files = "")
{
    // The controller object is left open after its family so that controllerFields can follow.
    // Text given there must therefore end in a comma and a space, as every caller's non-empty text
    // does.
    std::string json = R"({"ports": [{"number": 0, "driver": "aic78xx", "buses": [{}]},
      {"number": 2, "driver": "zqn", "buses": [{}], "controller": {"family": "idac", )";
    json += controllerFields;
    json += R"("members": [{"channel": 0, "target": 1, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT",
                            "revision": "A001", "inquiryLength": 36, "capacityBlocks": 1000}],
        "containers": [{"id": 5, "type": 1, "disks": [{"channel": 0, "target": 1}]},
                       {"id": 6, "type": 2, "containers": [5]}]}}],
      "files": [)";
    // The files argument replaces the default entry instead of adding to it, so a test can
    // describe a machine without the library in its system directory.
    json += files.empty() ? R"({"path": "C:\\WINNT\\system32\\AfaApi.dll"})" : files;
    // The last character closes the whole description. A test that adds a top-level section
    // inserts it just before that brace.
    json += "]}";
    return json;
}

// A request of the driver at the start of a buffer whose sense area follows
// at 64 and data area (1024 bytes) at 96.
struct DriverCall {
    // The request takes bytes 0-63, sense 64-95 and data 96-1119, all in one block. The request
    // holds addresses into this same vector, so it must not be resized or replaced by a copy once
    // they are written.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(96 + 1024, 0);

    // Fills in a request for channel 0, target 1. Tests overwrite single bytes afterwards to reach
    // another disk or to break one field.
    DriverCall(Machine& machine, const std::vector<uint8_t>& cdb, uint32_t flags, uint32_t dataLength)
    {
        // The request names its memory by bus address, not by pointer. One translation serves the
        // whole buffer, and the sense and data addresses are offsets from it.
        const uint32_t bus = machine.ToBusAddress(buffer.data());
        // The length of the request itself, without the sense and data behind it.
        WriteLe16(&buffer[0], 64);
        buffer[5] = 0; // channel
        buffer[6] = 1; // target
        buffer[8] = 0xFF;
        buffer[10] = static_cast<uint8_t>(cdb.size());
        // Room for sense on the way in; after the request it holds the number of sense bytes
        // written, 0 or 18 in these tests.
        buffer[11] = 32;
        // The low byte carries the direction: 0x48 in the requests that read from the disk, 0x88
        // in those that send to it.
        WriteLe32(&buffer[12], flags);
        WriteLe32(&buffer[16], dataLength);
        WriteLe32(&buffer[20], 5);
        WriteLe32(&buffer[24], bus + 96);
        WriteLe32(&buffer[28], bus + 64);
        // The command has bytes 48 to 63, so 16 is the longest that fits before the sense area
        // begins.
        std::memcpy(&buffer[48], cdb.data(), cdb.size());
    }
};

// Expects instead of asserting because it returns a value; if the open fails, the test is marked
// failed and goes on with whatever handle it has.
Machine::Handle OpenDriver(Machine& machine, const char* path)
{
    Machine::Handle handle = 0;
    EXPECT_EQ(machine.OpenPath(path, 0xC0000000, 3, 3, &handle, nullptr), status::kOk);
    return handle;
}

// The number in the path counts IDAC controllers, not ports: the controller sits on port 2 and
// still answers as ZQN0, while the SCSI port 0 gets no such device. Turning driverDevice off
// removes the path though the controller remains.
TEST(IdacController, DriverDevicesOpenForIdacControllersOnly)
{
    auto machine = MachineFor(MachineWith(""));
    Machine::Handle handle = 0;
    EXPECT_EQ(machine->OpenPath("\\\\.\\ZQN0", 0xC0000000, 3, 3, &handle, nullptr), status::kOk);
    EXPECT_EQ(machine->OpenPath("\\\\.\\zqn0", 0xC0000000, 3, 3, &handle, nullptr), status::kOk) << "any case";
    EXPECT_EQ(machine->OpenPath("\\\\.\\ZQN1", 0xC0000000, 3, 3, &handle, nullptr), status::kFileNotFound);
    auto closed = MachineFor(MachineWith(R"("driverDevice": false, )"));
    EXPECT_EQ(closed->OpenPath("\\\\.\\ZQN0", 0xC0000000, 3, 3, &handle, nullptr), status::kFileNotFound);
}

TEST(IdacController, RequestsRunOnTheDiskAtTheirAddress)
{
    auto machine = MachineFor(MachineWith(""));
    const Machine::Handle handle = OpenDriver(*machine, "\\\\.\\ZQN0");
    DriverCall inquiry(*machine, {0x12, 0, 0, 0, 36, 0}, 0x00010048, 36);
    uint32_t returned = 0;
    // The same 64 bytes are input and output, so the answer overwrites the request. Sense and data
    // lie outside that range and arrive through the bus addresses.
    ASSERT_EQ(machine->Control(handle, kDriverCode, inquiry.buffer.data(), 64, inquiry.buffer.data(), 64, &returned),
              status::kOk);
    EXPECT_EQ(returned, 64u);
    // Three levels of outcome are kept apart: the result of the call, the completion in byte 3 and
    // the SCSI status in byte 4.
    EXPECT_EQ(inquiry.buffer[3], 1) << "completion";
    EXPECT_EQ(inquiry.buffer[4], 0) << "GOOD";
    EXPECT_EQ(inquiry.buffer[11], 0) << "no sense";
    // The vendor field of INQUIRY data is bytes 8 to 15, padded with spaces to 8 characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&inquiry.buffer[96 + 8]), 8), "VENDOR  ");
    EXPECT_EQ(DescribeRequest(machine->Log().back()),
              "control path=\"\\\\.\\ZQN0\" code=0x4204C cdb=[12 00 00 00 24 00] direction=in transfer=36 result=0");

    // READ(6) past the end: CHECK CONDITION with 18 sense bytes at the sense
    // address; no disk at target 2: completion 10.
    DriverCall past(*machine, {0x08, 0x00, 0x03, 0xE8, 0x01, 0x00}, 0x00010048, 512);
    // The command asks for block 0x03E8 = 1000, and a disk of 1000 blocks ends at 999. The call
    // still succeeds and completes, and the refusal shows in the status and in sense 05/21,
    // logical block address out of range.
    ASSERT_EQ(machine->Control(handle, kDriverCode, past.buffer.data(), 64, past.buffer.data(), 64, &returned),
              status::kOk);
    EXPECT_EQ(past.buffer[4], 2);
    EXPECT_EQ(past.buffer[11], 18);
    EXPECT_EQ(Hex(&past.buffer[64], 14), "70 00 05 00 00 00 00 0A 00 00 00 00 21 00");
    DriverCall nobody(*machine, {0, 0, 0, 0, 0, 0}, 0x00010088, 0);
    nobody.buffer[6] = 2;
    ASSERT_EQ(machine->Control(handle, kDriverCode, nobody.buffer.data(), 64, nobody.buffer.data(), 64, &returned),
              status::kOk);
    // Even a target where no disk answers leaves the call result at success; only the completion
    // byte tells.
    EXPECT_EQ(nobody.buffer[3], 10);
    // The flags say data out, but with a length of 0 the log records no direction.
    EXPECT_EQ(DescribeRequest(machine->Log().back()),
              "control path=\"\\\\.\\ZQN0\" code=0x4204C cdb=[00 00 00 00 00 00] direction=none result=0");
}

// The data length of a data-out request (bytes 16-19) comes back as the bytes
// the disk took: 2 of the 4-byte MODE SELECT(6) header after a short transfer
// that the disk answers GOOD, then all 4; none for a command it refused.
TEST(IdacController, DataOutLengthComesBackAsTheBytesTheDiskTook)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "zqn", "buses": [{}], "controller": {"family": "idac",
      "members": [)" + testing::kShortTransferMember +
                              "]}}]}");
    ASSERT_TRUE(machine);
    const Machine::Handle handle = OpenDriver(*machine, "\\\\.\\ZQN0");
    // The rows must stay in this order on the one machine: the first uses up the short transfer,
    // so that the same command in the second goes through whole.
    const struct Row {
        const char* what;
        std::vector<uint8_t> cdb;
        uint8_t status;
        const char* dataLength;
    } rows[] = {
        {"MODE SELECT(6) cut to 2 bytes", {0x15, 0x10, 0, 0, 4, 0}, 0, "02 00 00 00"},
        {"MODE SELECT(6) whole", {0x15, 0x10, 0, 0, 4, 0}, 0, "04 00 00 00"},
        {"WRITE BUFFER to a disk without firmware", {0x3B, 0x05, 0, 0, 0, 0, 0, 0, 4, 0}, 2, "00 00 00 00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DriverCall call(*machine, row.cdb, 0x00010088, 4);
        // The disk of this description is on channel 1 at target 2, not where DriverCall points by
        // default.
        call.buffer[5] = 1; // channel
        call.buffer[6] = 2; // target
        uint32_t returned = 0;
        ASSERT_EQ(machine->Control(handle, kDriverCode, call.buffer.data(), 64, call.buffer.data(), 64, &returned),
                  status::kOk);
        EXPECT_EQ(call.buffer[3], 1) << "completion";
        EXPECT_EQ(call.buffer[4], row.status);
        // The request went out with 4 in these bytes, so 2 and 0 can only have been written by the
        // answer.
        EXPECT_EQ(Hex(&call.buffer[16], 4), row.dataLength);
    }
}

TEST(IdacController, MalformedRequestsAnswer87)
{
    auto machine = MachineFor(MachineWith(""));
    const Machine::Handle handle = OpenDriver(*machine, "\\\\.\\ZQN0");
    // Each row damages one field of an otherwise valid INQUIRY, so the refusal can be put down to
    // that field. The command length is tried on both sides of its range, 0 and 17. The data
    // length of 0x10000 is 65536 bytes against the 1024 the buffer has for data.
    struct Row {
        const char* what;
        void (*spoil)(std::vector<uint8_t>& buffer);
        uint32_t inSize;
    } rows[] = {
        {"a length other than 64", [](std::vector<uint8_t>& b) { b[0] = 63; }, 64},
        {"a block of no bytes", [](std::vector<uint8_t>& b) { b[10] = 0; }, 64},
        {"a block of 17 bytes", [](std::vector<uint8_t>& b) { b[10] = 17; }, 64},
        {"flags of neither direction", [](std::vector<uint8_t>& b) { b[12] = 0x08; }, 64},
        {"a data address never handed out", [](std::vector<uint8_t>& b) { WriteLe32(&b[24], 0x00001000); }, 64},
        {"data reaching past its window", [](std::vector<uint8_t>& b) { WriteLe32(&b[16], 0x10000); }, 64},
        {"a sense address never handed out", [](std::vector<uint8_t>& b) { WriteLe32(&b[28], 0); }, 64},
        {"an input shorter than the request", [](std::vector<uint8_t>&) {}, 63},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh request for every row, because the last one's buffer is already damaged.
        DriverCall call(*machine, {0x12, 0, 0, 0, 36, 0}, 0x00010048, 36);
        row.spoil(call.buffer);
        uint32_t returned = 0;
        EXPECT_EQ(
            machine->Control(handle, kDriverCode, call.buffer.data(), row.inSize, call.buffer.data(), 64, &returned),
            status::kInvalidParameter);
        // The block starts zeroed and a request that ran would leave a completion here, as 1 or 10
        // do elsewhere.
        EXPECT_EQ(call.buffer[3], 0) << "nothing written";
    }
}

// Only the bare name is accepted, in any case, and only when the file is in system32. The full
// path is refused even though it points at the right file, and so is a different library that does
// exist there.
TEST(IdacController, TheLibraryLoadsFromTheSystemDirectoryOnly)
{
    struct Row {
        const char* what;
        std::string files;
        const char* name;
        Status result;
    } rows[] = {
        {"in the system directory", R"({"path": "C:\\WINNT\\system32\\AfaApi.dll"})", "AfaApi.dll", status::kOk},
        {"any case", R"({"path": "C:\\WINNT\\system32\\AfaApi.dll"})", "afaapi.DLL", status::kOk},
        {"only in the current directory", R"({"path": "C:\\AfaApi.dll"})", "AfaApi.dll", status::kModNotFound},
        {"by a path", R"({"path": "C:\\WINNT\\system32\\AfaApi.dll"})", "C:\\WINNT\\system32\\AfaApi.dll",
         status::kModNotFound},
        {"another library", R"({"path": "C:\\WINNT\\system32\\Other.dll"})", "Other.dll", status::kModNotFound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = MachineFor(MachineWith("", row.files));
        Machine::Handle library = 0;
        EXPECT_EQ(machine->OpenLibrary(row.name, &library), row.result);
        // The calls are reachable only through the handle of a library that loaded.
        EXPECT_EQ(machine->ArrayLibraryCalls(library) != nullptr, row.result.Ok());
        if (row.result.Ok()) {
            EXPECT_EQ(machine->CloseLibrary(library), status::kOk);
            // Closing ends the handle for good: a second close is an error and the calls behind it
            // are gone.
            EXPECT_EQ(machine->CloseLibrary(library), status::kInvalidHandle) << "closed already";
            EXPECT_EQ(machine->ArrayLibraryCalls(library), nullptr);
        }
    }
}

TEST(IdacController, FunctionsOfTheLibrary)
{
    auto machine = MachineFor(MachineWith(""));
    Machine::Handle library = 0;
    ASSERT_EQ(machine->OpenLibrary("AfaApi.dll", &library), status::kOk);
    for (const char* name : {"FsaOpenAdapterA", "FsaCloseAdapter", "FsaGetGeneralInformation", "FsaGetSmartDeviceInfo",
                             "FsaGetContainerList", "FsaGetContainerInfo"}) {
        void* function = nullptr;
        EXPECT_EQ(machine->LibraryFunction(library, name, &function), status::kOk) << name;
        EXPECT_NE(function, nullptr) << name;
    }
    void* function = nullptr;
    EXPECT_EQ(machine->LibraryFunction(library, "FsaOther", &function), status::kProcNotFound);
    // A handle that was never given out is reported as such, before the question whether the
    // function exists.
    EXPECT_EQ(machine->LibraryFunction(library + 4, "FsaOpenAdapterA", &function), status::kInvalidHandle);

    std::string json = MachineWith("");
    // Goes in front of the closing brace of the description, which makes it a top-level section
    // beside "ports" and "files".
    json.insert(json.size() - 1, R"(, "arrayLibrary": {"missingFunctions": ["FsaGetContainerInfo"]})");
    auto missing = MachineFor(json);
    ASSERT_EQ(missing->OpenLibrary("AfaApi.dll", &library), status::kOk);
    // The library still loads with a function missing; only looking that one up fails, and its
    // neighbours are found as usual.
    EXPECT_EQ(missing->LibraryFunction(library, "FsaGetContainerInfo", &function), status::kProcNotFound);
    EXPECT_EQ(function, nullptr);
    EXPECT_EQ(missing->LibraryFunction(library, "FsaGetContainerList", &function), status::kOk);
}

// Here 1 means success and 0 failure, the reverse of the status codes used elsewhere. The buffers
// are filled with 0xEE beforehand, so bytes a call did not write can be told from zeros it did.
TEST(IdacController, CallsOfTheLibrary)
{
    auto machine = MachineFor(MachineWith(R"("stamp": 9, "information": {"hazardNumber": 4711,
        "firmware": {"major": 3, "minor": 1, "build": 200, "stage": 2}, "productName": "Eta"}, )"));
    // The machine itself implements the library's calls, so no library has to be loaded to test
    // them.
    ArrayLibrary& calls = *machine;
    ArrayHandle handle = 0;
    EXPECT_EQ(calls.OpenAdapter("\\\\.\\ZQN1", 0, 4605, 0, &handle, 0), 0u) << "no such controller";
    ASSERT_EQ(calls.OpenAdapter("\\\\.\\ZQN0", 0, 4605, 0, &handle, 0), 1u);
    EXPECT_EQ(DescribeRequest(machine->Log().back()),
              "library-call name=\"FsaOpenAdapterA\" path=\"\\\\.\\ZQN0\" handle=28672 arguments=[0 4605 0 0] "
              "returned=0 result=1");

    uint8_t general[568];
    std::memset(general, 0xEE, sizeof general);
    calls.GeneralInformation(handle, general);
    // The version is packed with the build first: 200 is C8, then stage 2, minor 1 and major 3.
    // The number 4711 is 0x1267 and follows as four little-endian bytes.
    EXPECT_EQ(Hex(general + 280, 8), "C8 02 01 03 67 12 00 00");
    // The product name is stored in two-byte characters with a terminating zero: E, t, a.
    EXPECT_EQ(Hex(general + 436, 8), "45 00 74 00 61 00 00 00");

    // Room for one entry of the two listed containers.
    uint8_t list[24];
    std::memset(list, 0xEE, sizeof list);
    uint32_t stamp = 0;
    uint32_t count = 0;
    // The size of 12 is in bytes and fits a single entry: a 4-byte id and the 8-character tag
    // QVCONTNR. The call still succeeds and its count names both containers, while the second half
    // of the buffer stays untouched.
    ASSERT_EQ(calls.ContainerList(handle, &stamp, 12, &count, list), 1u);
    EXPECT_EQ(stamp, 9u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Hex(list, 24), "05 00 00 00 51 56 43 4F 4E 54 4E 52 EE EE EE EE EE EE EE EE EE EE EE EE");

    // The container of containers: type 2, member entry in slot 0; written no
    // further than the size given.
    uint8_t entry[12];
    // Copied by length because the id holds zero bytes, which would end a string copy early.
    std::memcpy(entry, "\x06\x00\x00\x00QVCONTNR", 12);
    std::vector<uint8_t> info(600, 0xEE);
    // 600 bytes are there but only 500 are offered, which places the limit inside the buffer where
    // an overrun would show.
    ASSERT_EQ(calls.ContainerInfo(handle, 0, entry, info.data(), 500), 1u);
    EXPECT_EQ(ReadLe32(&info[28]), 2u);
    EXPECT_EQ(ReadLe32(&info[64]), 0u) << "members are containers";
    EXPECT_EQ(ReadLe32(&info[264]), 1u);
    // The member of container 6 is container 5, named by the same id and tag form that the list
    // uses. The entry ends at 492, within the 500 bytes allowed.
    EXPECT_EQ(Hex(&info[480], 12), "05 00 00 00 51 56 43 4F 4E 54 4E 52");
    EXPECT_EQ(info[500], 0xEE);
    EXPECT_EQ(DescribeRequest(machine->Log().back()),
              "library-call name=\"FsaGetContainerInfo\" handle=28672 arguments=[0 500] "
              "entry=[06 00 00 00 51 56 43 4F 4E 54 4E 52] returned=500 result=1");
    // The id is still 6, but the tag now begins with X, and both must match for a container to be
    // found.
    entry[4] = 'X';
    EXPECT_EQ(calls.ContainerInfo(handle, 0, entry, info.data(), 600), 0u) << "another tag";

    calls.CloseAdapter(handle);
    // The same arguments succeeded above, so the closed adapter handle is what makes this fail.
    EXPECT_EQ(calls.ContainerList(handle, &stamp, 12, &count, list), 0u) << "closed";
}

// Only the place named in the error is checked, as a part of the message, so the wording may
// change freely.
TEST(IdacController, TheReaderRefuses)
{
    // The controller belongs to the second port, hence /ports/1. Each fields text ends in a comma
    // because a stamp follows it. Empty lists count as given, which is why disks and containers
    // together are refused even with nothing in them, and of two equal ids the later one is
    // blamed.
    const struct {
        const char* what;
        const char* fields;
        const char* message;
    } rows[] = {
        {"an unknown field", R"("colour": 1, )", "/ports/1/controller"},
        {"disks and containers", R"("containers": [{"id": 1, "disks": [], "containers": []}], )",
         "/ports/1/controller/containers/0"},
        {"an id twice", R"("containers": [{"id": 1}, {"id": 1}], )", "/ports/1/controller/containers/1/id"},
        {"an unknown call", R"("libraryFaults": [{"call": "FsaFormat"}], )",
         "/ports/1/controller/libraryFaults/0/call"},
        {"a driver fault of both kinds", R"("driverFault": {"completion": 4, "hostError": 5}, )",
         "/ports/1/controller/driverFault"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string json = R"({"ports": [{"driver": "aic78xx"}, {"driver": "zqn", "controller": {"family": "idac", )";
        json += row.fields;
        json += R"("stamp": 2}}]})";
        std::string error;
        EXPECT_EQ(Machine::FromJson(json, "d.json", &error), nullptr);
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}

} // namespace
} // namespace veldrane::sim
