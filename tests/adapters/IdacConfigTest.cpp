// The IDAC configuration over simulated controllers: the vendor library's
// calls in order with their arguments, containers turned into logical drives
// from the records the library writes (nested, hidden, self-listing, absurd
// counts and sizes), the change stamp and the 15-second throttle, the
// controller's identity, and every failure of a call.
#include "adapters/idac/IdacConfig.h"

#include "adapters/Adapter.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "common/Status.h"
#include "support/Addresses.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::Addr;
using testing::ExampleMachine;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;
using testing::RequestsOf;

// Port 0: an IDAC controller with five disks and the containers given, on a
// host of 512 MB (no hazard) with the vendor library installed.
std::string Containers(const std::string& containers, const std::string& more = "", const std::string& top = "",
                       bool installed = true)
{
    // Four disks stand on channel 0 at targets 0 to 3, and the fifth alone on channel 1 at target
    // 0. The tests expect them as Addr(0, channel, target), so Addr(0, 1, 0) is the fifth. The
    // text stops inside the container list, so that the caller's containers can be put there
    // without brackets of their own.
    std::string json = R"({"ports": [{"driver": "zqn", "initiatorId": 7, "buses": [{}, {}], "controller": {
        "family": "idac", "members": [
          {"channel": 0, "target": 0, "type": "disk", "capacityBlocks": 1000},
          {"channel": 0, "target": 1, "type": "disk", "capacityBlocks": 1000},
          {"channel": 0, "target": 2, "type": "disk", "capacityBlocks": 1000},
          {"channel": 0, "target": 3, "type": "disk", "capacityBlocks": 1000},
          {"channel": 1, "target": 0, "type": "disk", "capacityBlocks": 1000}],
        "containers": [)";
    json += containers;
    json += "]";
    // This text lands in the controller object straight after the container list, so it must begin
    // with a comma unless it is empty, as the fault lists and the listCount of the failure table
    // do.
    json += more;
    // Closes the controller, the port and the list of ports, but not the outermost object, which
    // still takes the installed files and the caller's last text.
    json += "}}]";
    if (installed) {
        // In a raw string the doubled backslashes stay doubled, and the JSON reader then takes
        // each pair as one.
        json += R"(, "files": [{"path": "C:\\WINNT\\system32\\AfaAppSe.dll"},
                               {"path": "C:\\WINNT\\system32\\AfaApi.dll"}])";
    }
    // Goes into the outermost object, beside the ports, and needs a leading comma for the same
    // reason.
    json += top;
    json += "}";
    return json;
}

// Builds the adapters and opens the adapter, then clears the log; the first
// configuration read follows: its status, and the configuration.
Status FirstRead(Library& library, sim::Machine& machine, IdacConfig** config, uint32_t adapter = 0)
{
    // The checks here are of the EXPECT kind because a fatal ASSERT returns without a value and
    // does not compile in a function that returns a Status. After a failed check the function runs
    // on, so callers must assert on the status or on the pointer.
    EXPECT_EQ(library.Adapters().BuildAdapters(), status::kOk);
    EXPECT_NE(library.Adapters().FindAdapter(0, adapter), nullptr);
    // Whatever the building of the adapters logged is dropped here, so that the exact call lists
    // in the tests begin with the open made by the configuration read.
    machine.ClearLog();
    ArrayConfig* found = nullptr;
    // The status of this call is the one handed back, even when it is a failure. The failure table
    // depends on that: it wants both the error of the first read and the configuration that exists
    // in spite of it.
    const Status result = library.Configs().GetArrayConfig(adapter, &found);
    // Linked now: the second call reads nothing.
    if (found == nullptr) {
        // Only fetches the pointer. It must answer kOk even after a failed first read, and its
        // status does not replace the one already held.
        EXPECT_EQ(library.Configs().GetArrayConfig(adapter, &found), status::kOk);
    }
    *config = dynamic_cast<IdacConfig*>(found);
    // Null means either that no configuration was found or that it is of another class than
    // IdacConfig.
    EXPECT_NE(*config, nullptr);
    return result;
}

std::vector<sim::Request> Calls(const sim::Machine& machine) { return RequestsOf(machine, Operation::LibraryCall); }

std::vector<std::string> CallNames(const sim::Machine& machine)
{
    std::vector<std::string> names;
    for (const sim::Request& call : Calls(machine)) names.push_back(call.name);
    return names;
}

// Copies the members out of the configuration's own array. A failing GetMembers gives an empty
// list, so a comparison with a list that has members also catches the error.
std::vector<MemberAddress> MembersOf(const ArrayConfig& config, uint32_t index)
{
    const MemberAddress* members = nullptr;
    uint32_t count = 0;
    if (config.GetMembers(index, &members, &count) != status::kOk) return {};
    return std::vector<MemberAddress>(members, members + count);
}

TEST(IdacConfig, ExampleControllerCallsAndModel)
{
    auto machine = ExampleMachine("idac.json");
    auto library = LibraryOver(machine);
    IdacConfig* config = nullptr;
    ASSERT_EQ(FirstRead(*library, *machine, &config, 1), status::kOk);

    const std::vector<sim::Request> calls = Calls(*machine);
    // Fatal on purpose: with eight calls proved, the indexes 0 to 6 used below exist. Four
    // containers are read although the list holds two, because the walk also reads the members of
    // a listed container.
    ASSERT_EQ(CallNames(*machine),
              (std::vector<std::string>{"FsaOpenAdapterA", "FsaGetGeneralInformation", "FsaGetContainerList",
                                        "FsaGetContainerInfo", "FsaGetContainerInfo", "FsaGetContainerInfo",
                                        "FsaGetContainerInfo", "FsaCloseAdapter"}));
    EXPECT_EQ(calls[0].path, "\\\\.\\ZQN0");
    EXPECT_EQ(calls[0].arguments, (std::vector<uint32_t>{0, 4605, 0, 0}));
    EXPECT_EQ(calls[0].result, 1u);
    EXPECT_EQ(calls[2].arguments, std::vector<uint32_t>{960});
    EXPECT_EQ(calls[2].returned, 2u) << "two containers listed";
    // Each container's information: reserved 0, its list entry, the 4608-byte
    // buffer; the listed one first, then its members, then the next listed.
    const char* entries[] = {"64 00 00 00 51 56 43 4F 4E 54 4E 52", "65 00 00 00 51 56 43 4F 4E 54 4E 52",
                             "66 00 00 00 51 56 43 4F 4E 54 4E 52", "67 00 00 00 51 56 43 4F 4E 54 4E 52"};
    // Calls 0 to 2 are the open, the general information and the list, so the container reads
    // begin at index 3.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[3 + i].arguments, (std::vector<uint32_t>{0, 4608}));
        EXPECT_EQ(Hex(calls[3 + i].input), entries[i]);
    }
    // Every call up to the close must carry the index that the open carried.
    for (const sim::Request& call : calls) EXPECT_EQ(call.index, calls[0].index) << call.name;

    // One logical drive: the stripe over two mirrors (RAID 10) as the host's
    // disk 1; the container of type 5 is not reported.
    ASSERT_EQ(config->LogicalDriveCount(), 1u);
    const LogicalDriveEntry* drive = config->Entry(0);
    EXPECT_EQ(drive->raidLevel, 10u);
    EXPECT_EQ(drive->state, 3u);
    EXPECT_EQ(drive->sizeBlocks, 142253920u);
    // The drive has the address of its first member disk, and the throttle test looks it up by the
    // same address.
    EXPECT_EQ(drive->address, Addr(1, 0, 0));
    EXPECT_EQ(MembersOf(*config, 0),
              (std::vector<MemberAddress>{Addr(1, 0, 0), Addr(1, 0, 1), Addr(1, 0, 2), Addr(1, 0, 3)}));
    EXPECT_EQ(config->ConfigStamp(), 41u);

    // The controller's identity replaces the adapter's.
    Adapter* adapter = library->Adapters().FindAdapter(0, 1);
    EXPECT_STREQ(adapter->Name(), "Quorvel Eta 2100");
    EXPECT_EQ(adapter->ModelCode(), 2100u);
    EXPECT_STREQ(config->FirmwareVersion(), "2.5-17 REL");
    EXPECT_EQ(config->MemorySizeMB(), 128u);

    // Through the exports as a caller sees them.
    uint32_t count = 0;
    // PublicNumber turns a Status into the number a caller of the exports gets, where 0 is
    // success. Index 0 below must describe the same drive as Entry(0), hence level 10 and four
    // members again.
    ASSERT_EQ(PublicNumber(library->CountLogicalDrives(&count)), 0u);
    EXPECT_EQ(count, 1u);
    LogicalDriveInfo info{};
    ASSERT_EQ(PublicNumber(library->GetLogDriveInfo(0, &info)), 0u);
    EXPECT_EQ(info.raidLevel, 10u);
    EXPECT_EQ(info.memberCount, 4u);
}

TEST(IdacConfig, ANameThatFillsItsFieldIsReadToTheFieldsEnd)
{
    // 66 characters, no zero character in the record: the adapter keeps 63.
    const std::string name(66, 'N');
    auto machine = MachineFor(Containers("", R"(, "information": {"productName": ")" + name + R"("})"));
    auto library = LibraryOver(machine);
    IdacConfig* config = nullptr;
    ASSERT_EQ(FirstRead(*library, *machine, &config), status::kOk);
    EXPECT_EQ(std::string(library->Adapters().FindAdapter(0, 0)->Name()), std::string(63, 'N'));
    // The container list is empty in this machine, which is a successful read with no logical
    // drives and no error.
    EXPECT_EQ(config->LogicalDriveCount(), 0u);
}

TEST(IdacConfig, ThrottleAndChangeStamp)
{
    auto machine = ExampleMachine("idac.json");
    auto library = LibraryOver(machine);
    IdacConfig* config = nullptr;
    ASSERT_EQ(FirstRead(*library, *machine, &config, 1), status::kOk);
    // The lookup serves as the trigger here: each call gives the configuration the chance to read
    // the controller again. The address is that of the one logical drive, so kOk also proves that
    // the drive is still known.
    const MemberAddress drive = Addr(1, 0, 0);

    // Within 15 seconds nothing is asked.
    machine->ClearLog();
    machine->AdvanceSeconds(10);
    EXPECT_EQ(config->FindLogicalDrive(drive, nullptr), status::kOk);
    EXPECT_TRUE(Calls(*machine).empty());

    // 20 seconds on: the list is read again, but the stamp is unchanged, so
    // no container is.
    machine->AdvanceSeconds(10);
    // The 20 seconds count from the first read. Had the lookup at 10 seconds restarted the
    // interval, only 10 would have passed and no call would be seen. The general information is
    // not asked for again either.
    EXPECT_EQ(config->FindLogicalDrive(drive, nullptr), status::kOk);
    EXPECT_EQ(CallNames(*machine),
              (std::vector<std::string>{"FsaOpenAdapterA", "FsaGetContainerList", "FsaCloseAdapter"}));
    // An unchanged stamp must leave the earlier drives in place, since no container was read that
    // could have rebuilt them.
    EXPECT_EQ(config->LogicalDriveCount(), 1u);
}

// One case per row: the containers as the library writes their records, and
// the logical drives that come of them.
TEST(IdacConfig, ContainersAsLogicalDrives)
{
    // The level expected for a container type that has none, such as 3, or 26, which lies beyond
    // the table.
    constexpr uint32_t kNone = 0xFFFF;
    struct Row {
        const char* what;
        const char* containers;
        // When this is 0, the level, state, size and members of the row are not compared.
        uint32_t count;
        // The state is the library's figure, not the record's code: a record's 4 (Online) becomes
        // 3, Degraded is 4, and the unknown code 9 gives 0. The size counts blocks of 512 bytes,
        // so 1073741824 bytes become 2097152. 2 TiB would be 4294967296 blocks, one more than 32
        // bits can hold, and is therefore held at 0xFFFFFFFF.
        uint32_t level, state, size;
        // In the order the walk meets them. With a member count of 4000000000 the two disks given
        // come first, and one entry for channel 0, target 0 follows, once and not billions of
        // times.
        std::vector<MemberAddress> members;
        // Expected FsaGetContainerInfo calls, which show that loops end. Container 1 listing 1, 2
        // and 1 costs two reads, one for each container. Hidden containers and those of types 5
        // and 6 are read as well, since they still count here.
        size_t informationReads;
    } rows[] = {
        {"a mirror of 1 GiB",
         R"({"id": 1, "type": 1, "state": 4, "sizeBytes": 1073741824,
            "disks": [{"channel": 0, "target": 0}, {"channel": 0, "target": 1}]})",
         1,
         1,
         3,
         2097152,
         {Addr(0, 0, 0), Addr(0, 0, 1)},
         1},
        {"RAID 5 Online with condition A: Degraded",
         R"({"id": 1, "type": 4, "state": 4, "conditionA": 1,
            "disks": [{"channel": 0, "target": 0}]})",
         1,
         5,
         4,
         0,
         {Addr(0, 0, 0)},
         1},
        {"RAID 5 Online without condition B: Degraded",
         R"({"id": 1, "type": 19, "state": 4, "conditionB": 0,
            "disks": [{"channel": 0, "target": 0}]})",
         1,
         5,
         4,
         0,
         {Addr(0, 0, 0)},
         1},
        {"RAID 5 of state 0 without condition A: Online",
         R"({"id": 1, "type": 7, "state": 0,
            "disks": [{"channel": 0, "target": 0}]})",
         1,
         5,
         3,
         0,
         {Addr(0, 0, 0)},
         1},
        {"an unknown state code",
         R"({"id": 1, "type": 1, "state": 9, "disks": [{"channel": 0, "target": 0}]})",
         1,
         1,
         0,
         0,
         {Addr(0, 0, 0)},
         1},
        {"a type without a level, state 0: Online",
         R"({"id": 1, "type": 3, "state": 0,
            "disks": [{"channel": 0, "target": 0}]})",
         1,
         kNone,
         3,
         0,
         {Addr(0, 0, 0)},
         1},
        {"a type beyond the table",
         R"({"id": 1, "type": 26, "state": 4, "disks": [{"channel": 0, "target": 0}]})",
         1,
         kNone,
         3,
         0,
         {Addr(0, 0, 0)},
         1},
        {"2 TiB is held at the largest size",
         R"({"id": 1, "type": 14, "sizeBytes": 2199023255552,
            "disks": [{"channel": 0, "target": 0}]})",
         1,
         0,
         3,
         0xFFFFFFFFu,
         {Addr(0, 0, 0)},
         1},
        {"the largest 64-bit size",
         R"({"id": 1, "type": 14, "sizeBytes": 18446744073709551615,
            "disks": [{"channel": 0, "target": 0}]})",
         1,
         0,
         3,
         0xFFFFFFFFu,
         {Addr(0, 0, 0)},
         1},
        {"a hidden container is no logical drive",
         R"({"id": 1, "type": 1, "hidden": true,
            "disks": [{"channel": 0, "target": 0}]}, {"id": 2, "type": 1, "disks": [{"channel": 1, "target": 0}]})",
         1,
         1,
         3,
         0,
         {Addr(0, 1, 0)},
         2},
        {"containers of types 5 and 6 are no logical drives",
         R"({"id": 1, "type": 5}, {"id": 2, "type": 6})",
         0,
         0,
         0,
         0,
         {},
         2},
        {"a stripe over RAID 5 containers reads 50",
         R"({"id": 1, "type": 2, "sizeBytes": 1024,
            "containers": [2, 3]},
            {"id": 2, "listed": false, "type": 4, "disks": [{"channel": 0, "target": 0}, {"channel": 0, "target": 1}]},
            {"id": 3, "listed": false, "type": 4, "disks": [{"channel": 0, "target": 2}, {"channel": 0, "target": 3}]})",
         1,
         50,
         3,
         2,
         {Addr(0, 0, 0), Addr(0, 0, 1), Addr(0, 0, 2), Addr(0, 0, 3)},
         3},
        {"a container that lists itself",
         R"({"id": 1, "type": 2, "containers": [1, 2, 1]},
            {"id": 2, "listed": false, "type": 1, "disks": [{"channel": 1, "target": 0}]})",
         1,
         10,
         3,
         0,
         {Addr(0, 1, 0)},
         2},
        {"a member that lists the container above it",
         R"({"id": 1, "type": 2, "containers": [2]},
            {"id": 2, "listed": false, "type": 2, "containers": [1, 3]},
            {"id": 3, "listed": false, "type": 1, "disks": [{"channel": 0, "target": 3}]})",
         1,
         10,
         3,
         0,
         {Addr(0, 0, 3)},
         3},
        {"a container without members has itself",
         R"({"id": 1, "number": 7, "type": 2, "state": 4})",
         1,
         0,
         3,
         0,
         {Addr(0, 5, 7)},
         1},
        {"an absurd member count of disks",
         R"({"id": 1, "type": 1, "memberCount": 4000000000,
            "disks": [{"channel": 0, "target": 1}, {"channel": 0, "target": 2}]})",
         1,
         1,
         3,
         0,
         {Addr(0, 0, 1), Addr(0, 0, 2), Addr(0, 0, 0)},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row has a machine and a library of its own, so neither the change stamp nor the
        // 15-second throttle of one row can suppress the reads of the next.
        auto machine = MachineFor(Containers(row.containers));
        auto library = LibraryOver(machine);
        IdacConfig* config = nullptr;
        ASSERT_EQ(FirstRead(*library, *machine, &config), status::kOk);
        size_t reads = 0;
        for (const std::string& name : CallNames(*machine)) reads += name == "FsaGetContainerInfo" ? 1 : 0;
        EXPECT_EQ(reads, row.informationReads);
        // This must be fatal, because Entry(0) is used below. A failure here also ends the whole
        // test, so the later rows are not run.
        ASSERT_EQ(config->LogicalDriveCount(), row.count);
        if (row.count == 0) continue;
        const LogicalDriveEntry* drive = config->Entry(0);
        EXPECT_EQ(drive->raidLevel, row.level);
        EXPECT_EQ(drive->state, row.state);
        EXPECT_EQ(drive->sizeBlocks, row.size);
        EXPECT_EQ(MembersOf(*config, 0), row.members);
    }
}

TEST(IdacConfig, NestingIsFollowedEightDeep)
{
    // Containers 1 to 12, each the one member of the one before; the last has
    // a disk. The walk reads the top and eight levels below it.
    std::string containers = R"({"id": 1, "type": 2, "containers": [2]})";
    // Container 2 names 3, and so on until 11 names 12. Only container 1 is listed, so the others
    // can be reached through their parent alone and none of them becomes a drive of its own.
    for (uint32_t id = 2; id <= 11; ++id) {
        containers += R"(, {"id": )" + std::to_string(id) + R"(, "listed": false, "type": 2, "containers": [)" +
                      std::to_string(id + 1) + "]}";
    }
    containers += R"(, {"id": 12, "listed": false, "type": 1, "disks": [{"channel": 0, "target": 0}]})";
    auto machine = MachineFor(Containers(containers));
    auto library = LibraryOver(machine);
    IdacConfig* config = nullptr;
    ASSERT_EQ(FirstRead(*library, *machine, &config), status::kOk);
    // Four calls are the open, the general information, the list and the close. The nine others
    // read containers 1 to 9, the top and eight levels below. Container 10 is not read, so the
    // disk of container 12 stays out of reach.
    EXPECT_EQ(RequestsOf(*machine, Operation::LibraryCall).size(), 4u + 9u);
    ASSERT_EQ(config->LogicalDriveCount(), 1u);
    EXPECT_EQ(MembersOf(*config, 0), std::vector<MemberAddress>{Addr(0, 5, 0)}) << "no disk reached: itself";
}

TEST(IdacConfig, FailuresOfTheLibrary)
{
    // Two listed mirrors, so that a failure can be told from a partial result: a row may end with
    // no drives or with both.
    const std::string mirror = R"({"id": 1, "type": 1, "disks": [{"channel": 0, "target": 0}]},
                                  {"id": 2, "type": 1, "disks": [{"channel": 0, "target": 1}]})";
    // The library's answer 1 is success. The rows expect 0 to become a general status, kOpenFailed
    // for the open and kGenFailure for the other calls, while another number is passed on as a
    // host error, as 5 becomes Host(5). The exception is 4 from a container read, which still ends
    // in kOk.
    struct Row {
        const char* what;
        std::string more, top;
        bool installed;
        Status status;
        uint32_t count; // logical drives afterwards
        // Stays 0 unless the walk came to its end. In the last row both drives are kept, yet the
        // stamp is 0 because a later entry was refused.
        uint32_t stamp;
    } rows[] = {
        {"the open answers failure", R"(, "libraryFaults": [{"call": "FsaOpenAdapterA", "result": 0}])", "", true,
         status::kOpenFailed, 0, 0},
        {"the open answers 5", R"(, "libraryFaults": [{"call": "FsaOpenAdapterA", "result": 5}])", "", true,
         Status::Host(5), 0, 0},
        {"the list answers failure", R"(, "libraryFaults": [{"call": "FsaGetContainerList", "result": 0}])", "", true,
         status::kGenFailure, 0, 0},
        {"the list answers 7", R"(, "libraryFaults": [{"call": "FsaGetContainerList", "result": 7}])", "", true,
         Status::Host(7), 0, 0},
        {"a container answers failure", R"(, "libraryFaults": [{"call": "FsaGetContainerInfo", "result": 0}])", "",
         true, status::kGenFailure, 0, 0},
        {"a container answers 4: the walk is complete",
         R"(, "libraryFaults": [{"call": "FsaGetContainerInfo", "result": 4}])", "", true, status::kOk, 0, 1},
        {"the information function is missing", "",
         R"(, "arrayLibrary": {"missingFunctions": ["FsaGetContainerInfo"]})", true, status::kGenFailure, 0, 0},
        {"the library is not installed", "", "", false, status::kModNotFound, 0, 0},
        {"a count beyond the listed: a refused entry", R"(, "listCount": 1000)", "", true, status::kGenFailure, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto machine = MachineFor(Containers(mirror, row.more, row.top, row.installed));
        auto library = LibraryOver(machine);
        IdacConfig* config = nullptr;
        EXPECT_EQ(FirstRead(*library, *machine, &config), row.status);
        // A failed read still leaves a configuration object, which the next checks use.
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->LogicalDriveCount(), row.count);
        EXPECT_EQ(config->ConfigStamp(), row.stamp);
        // Every controller opened is closed again.
        size_t opened = 0;
        size_t closed = 0;
        for (const sim::Request& call : Calls(*machine)) {
            // An open counts only if it answered 1, for a controller that was not opened must not
            // be closed. Where the library is not installed, both counts must simply agree.
            opened += call.name == "FsaOpenAdapterA" && call.result == 1 ? 1 : 0;
            closed += call.name == "FsaCloseAdapter" ? 1 : 0;
        }
        EXPECT_EQ(opened, closed);
    }
}

TEST(IdacConfig, AContainerWithoutMembersLeavesTheDisksStates)
{
    // A degraded mirror, then a container without members that is Online.
    auto machine = MachineFor(Containers(R"({"id": 1, "type": 1, "state": 2,
        "disks": [{"channel": 0, "target": 0}, {"channel": 0, "target": 1}]},
        {"id": 2, "number": 9, "type": 2, "state": 4})"));
    auto library = LibraryOver(machine);
    IdacConfig* config = nullptr;
    ASSERT_EQ(FirstRead(*library, *machine, &config), status::kOk);
    ASSERT_EQ(config->LogicalDriveCount(), 2u);
    uint32_t figure = 0;
    // The record's state 2 reads as Degraded, which is 4. If the Online state of the second
    // container, 3, were written to this disk as well, the figure would be wrong.
    ASSERT_EQ(library->Configs().GetDeviceArrayState(0x000000, &figure), status::kOk);
    EXPECT_EQ(figure, 4u) << "the disk of the degraded mirror stays Degraded";
    // This number means channel 1, target 0, as the mirror holds targets 0 and 1 of channel 0. The
    // container without members must not give its state to this disk either.
    ASSERT_EQ(library->Configs().GetDeviceArrayState(0x000100, &figure), status::kOk);
    EXPECT_EQ(figure, 0u) << "a disk in no logical drive";
    uint32_t count = 0;
    MemberAddress members[40];
    // Without member disks the container is found under channel 5 and its own number, 9, and that
    // address is also its single member. The count goes in as 0 and comes back as 1.
    ASSERT_EQ(library->Configs().GetLogicalDriveMembers(Addr(0, 5, 9), &count, members), status::kOk);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(members[0], Addr(0, 5, 9));
}

} // namespace
} // namespace veldrane
