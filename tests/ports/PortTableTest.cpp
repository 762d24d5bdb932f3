/*
 * Checks how the port table fills itself from the SCSI device map in the registry. Most tests
 * describe a machine in JSON, load a library over it and then ask the library's port table for
 * counts, records and names. The machine logs registry opens, so the tests also see which keys
 * were probed and where probing stopped. Loading the library already builds the table, so a test
 * that wants to see later reads by themselves must clear the log first.
 */
#include "ports/PortTable.h"

#include "registry/Families.h"

#include "sim/Machine.h"
#include "support/LibraryFixture.h"
#include "veldrane.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;
using testing::PathsOf;

// Gives the whole path, and std::count compares whole strings, so port 1 is not confused with port
// 15, and opening a bus subkey does not count as opening its port.
std::string PortKey(int n) { return "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port " + std::to_string(n); }

TEST(PortTable, ReadAtLoadOnceAndStoppedByTheFirstGap)
{
    // Number 2 is missing. The failed probe for it ends the list, so port 3 is in the registry but
    // is not reached.
    auto machine = MachineFor(R"({"ports": [
        {"number": 0, "driver": "aic78xx", "buses": [{}, {}]},
        {"number": 1, "driver": "atapi", "buses": [{}]},
        {"number": 3, "driver": "mraidnt", "buses": [{}]}]})");
    auto library = LibraryOver(machine);
    PortTable& ports = library->Ports();
    EXPECT_EQ(ports.Count(), 2u); // built at load, by the lock table

    PortRecord record;
    ASSERT_TRUE(ports.GetPortRecord(0, &record));
    EXPECT_EQ(record.adapterClass, 4u);
    EXPECT_EQ(record.busCount, 2u);
    ASSERT_TRUE(ports.GetPortRecord(1, &record));
    EXPECT_EQ(record.adapterClass, 5u);
    EXPECT_FALSE(ports.GetPortRecord(2, &record));

    // The log covers the load and the three lookups above, so a count of 1 shows that
    // GetPortRecord answers from the stored table. The probe of the absent port 2 is logged too,
    // although it fails.
    auto opened = PathsOf(*machine, sim::Operation::RegistryOpen);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), PortKey(0)), 1);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), PortKey(2)), 1);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), PortKey(3)), 0);
    // Port 0's buses were counted up to the first missing one.
    EXPECT_NE(std::find(opened.begin(), opened.end(), PortKey(0) + "\\Scsi Bus 2"), opened.end());
    EXPECT_EQ(std::find(opened.begin(), opened.end(), PortKey(0) + "\\Scsi Bus 3"), opened.end());

    machine->ClearLog();
    EXPECT_EQ(ports.Build(), status::kOk);
    EXPECT_TRUE(PathsOf(*machine, sim::Operation::RegistryOpen).empty());
}

TEST(PortTable, SixteenPortsAtMost)
{
    std::string ports;
    // The entries carry no number and are numbered by position, so the 17 of them become ports 0
    // to 16.
    for (int n = 0; n < 17; ++n) ports += std::string(n ? "," : "") + R"({"driver": "aic78xx"})";
    auto machine = MachineFor(R"({"ports": [)" + ports + "]}");
    auto library = LibraryOver(machine);
    EXPECT_EQ(library->Ports().Count(), 16u);
    auto opened = PathsOf(*machine, sim::Operation::RegistryOpen);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), PortKey(15)), 1);
    // The limit is applied before the key is opened: port 16 exists but is not even probed.
    EXPECT_EQ(std::count(opened.begin(), opened.end(), PortKey(16)), 0);
}

TEST(PortTable, BusesCountedUpTo256)
{
    // A bus number is one byte: a registry that lists more bus keys than
    // that is not followed beyond "Scsi Bus 255".
    std::string keys;
    for (int n = 0; n < 300; ++n) {
        keys += n ? "," : "";
        keys += R"({"key": "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0\\Scsi Bus )";
        keys += std::to_string(n);
        keys += R"("})";
    }
    // The port entry lists no buses; bus keys 0 to 299 come in through the registry list instead.
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx"}], "registry": [)" + keys + "]}");
    auto library = LibraryOver(machine);
    PortRecord record;
    ASSERT_TRUE(library->Ports().GetPortRecord(0, &record));
    // 256 is one more than the highest bus number and would wrap to 0 in a byte, so the count
    // needs a wider field than the bus number.
    EXPECT_EQ(record.busCount, 256u);
    auto opened = PathsOf(*machine, sim::Operation::RegistryOpen);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), PortKey(0) + "\\Scsi Bus 255"), 1);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), PortKey(0) + "\\Scsi Bus 256"), 0);
}

TEST(PortTable, NoPortZeroGivesTheRegistryErrorEveryTime)
{
    auto machine = MachineFor(R"({"ports": [{"number": 1, "driver": "aic78xx"}]})");
    auto library = LibraryOver(machine);
    EXPECT_EQ(library->Ports().Count(), 0u);
    // With no port 0 the very first probe fails. Calling Build again does not turn that into
    // success, and BuildAdapters hands the same status on.
    EXPECT_EQ(library->Ports().Build(), status::kFileNotFound);
    EXPECT_EQ(library->Ports().Build(), status::kFileNotFound);
    EXPECT_EQ(library->Adapters().BuildAdapters(), status::kFileNotFound);
}

TEST(PortTable, DriverValueMissingOrTooLongEndsTheList)
{
    auto machine = MachineFor(R"({
        "ports": [{"driver": "aic78xx"}, {"driver": "atapi"}, {}, {"driver": "atapi"}],
        "registry": [{"key": "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 1",
                      "values": {"Driver": ")" +
                              std::string(80, 'x') + R"("}}]})");
    auto library = LibraryOver(machine);
    // 80 characters need 81 bytes with the terminator, so port 1 is refused and ends the list.
    // Port 3 has a usable driver but is not counted.
    EXPECT_EQ(library->Ports().Count(), 1u);

    // 79 characters and the terminator fill the 80 bytes exactly.
    auto fits = MachineFor(R"({"ports": [{"driver": ")" + std::string(79, 'y') + R"("}]})");
    auto other = LibraryOver(fits);
    ASSERT_EQ(other->Ports().Count(), 1u);
    EXPECT_EQ(std::string(other->Ports().DriverName(0)), std::string(79, 'y'));
}

TEST(PortTable, NamesOfListedAndUnlistedDrivers)
{
    // The lookup ignores case but compares the whole name: "ATAPI" finds the atapi row, while
    // "atapi2" matches no row and falls back to the SCSI class.
    auto machine = MachineFor(R"({"ports": [{"driver": "ATAPI"}, {"driver": "atapi2"}, {"driver": "aic78xx"}]})");
    auto library = LibraryOver(machine);
    PortTable& ports = library->Ports();
    struct Row {
        uint32_t port;
        bool ok;
        uint32_t adapterClass;
        const char* driver;
        const char* vendor;
    } rows[] = {
        {0, true, ADAPTER_CLASS_IDE, "atapi", "???"},   // the row's own name, and no vendor
        {1, true, ADAPTER_CLASS_SCSI, "atapi2", "???"}, // the registry's name kept
        {2, true, ADAPTER_CLASS_SCSI, "aic78xx", "Adaptec"},
        {3, false, ADAPTER_CLASS_SCSI, "???", "???"}, // beyond the table
    };
    for (const Row& row : rows) {
        // 99 is no expected class, so the row for port 3 proves that the outputs are filled in
        // even when the call returns false.
        uint32_t adapterClass = 99;
        // The call passes no sizes, so the buffers must be large enough beforehand. 80 bytes hold
        // the longest accepted driver name, 79 characters and the terminator.
        char driver[80];
        char vendor[20];
        EXPECT_EQ(ports.GetPortNames(row.port, &adapterClass, driver, vendor), row.ok) << row.port;
        EXPECT_EQ(adapterClass, row.adapterClass) << row.port;
        EXPECT_STREQ(driver, row.driver) << row.port;
        EXPECT_STREQ(vendor, row.vendor) << row.port;
    }
}

TEST(PortTable, NameCopyWithoutMemoryStandsAsQuestionMarks)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "mystery"}]})");
    Allocator memory;
    // Refuses from the first allocation on. "mystery" is in no driver row, so its name has to be
    // copied, and that copy fails while Build still succeeds.
    memory.RefuseAfter(0);
    Host& host = *machine;
    // Made directly, because a library would have built its table at load, before its allocator
    // could be told to refuse.
    PortTable ports(host, memory, KnownDrivers());
    ASSERT_EQ(ports.Build(), status::kOk);
    EXPECT_STREQ(ports.DriverName(0), "???");
}

struct InitiatorCase {
    const char* what;
    const char* description;
    // 0xFFFF means that no initiator id was found.
    uint32_t expected;
};

class InitiatorIdTest : public ::testing::TestWithParam<InitiatorCase> {};

TEST_P(InitiatorIdTest, FromTheSubkeysOfBusZero)
{
    auto machine = MachineFor(GetParam().description);
    auto library = LibraryOver(machine);
    EXPECT_EQ(library->Ports().InitiatorId(0), GetParam().expected) << GetParam().what;
    // Each key opened during the load and the search must be closed again, also when the bus key
    // is absent or a subkey name is skipped.
    EXPECT_EQ(machine->OpenKeyCount(), 0u) << GetParam().what;
}

// Id 0 by itself gives the same 0xFFFF as no id, while 0 together with 7 gives 7. A subkey whose
// id is not a number is passed over and the search goes on to the next one. 99999999999 is above
// 4294967295, so it is dropped rather than cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, InitiatorIdTest,
    ::testing::Values(
        InitiatorCase{"ids 0 and 7", R"({"ports": [{"driver": "aic78xx", "initiatorId": [0, 7], "buses": [{}]}]})", 7},
        InitiatorCase{"only id 0", R"({"ports": [{"driver": "aic78xx", "initiatorId": [0], "buses": [{}]}]})", 0xFFFF},
        InitiatorCase{"none", R"({"ports": [{"driver": "aic78xx", "buses": [{}]}]})", 0xFFFF},
        InitiatorCase{"no bus key at all", R"({"ports": [{"driver": "aic78xx"}]})", 0xFFFF},
        InitiatorCase{"case ignored, text skipped", R"({"ports": [{"driver": "aic78xx"}], "registry": [
                          {"key": "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0\\Scsi Bus 0\\Initiator ID x"},
                          {"key": "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0\\Scsi Bus 0\\INITIATOR id 5"}]})",
                      5},
        InitiatorCase{"number beyond 32 bits does not count", R"({"ports": [{"driver": "aic78xx"}], "registry": [
                          {"key": "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0\\Scsi Bus 0\\Initiator ID 99999999999"}]})",
                      0xFFFF}));

} // namespace
} // namespace veldrane
