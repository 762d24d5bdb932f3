/*
 * Checks the adapter registry that is built from the port table, and the library calls that rest
 * on it: mapping, hazard, close and device commands. The registry is built by the first call that
 * needs it and then kept; a failed build leaves it empty, so a later call can try again.
 * PublicNumber turns a Status into the number a caller of the library sees. Several tests preset
 * an output to 77 to tell an untouched value from a written one.
 */
#include "registry/AdapterRegistry.h"

#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;
using testing::PathsOf;

// The AMI ports are 0 and 2 with a SCSI port between them, so the second AMI adapter has ordinal 1
// but index 2.
constexpr char kAmiScsiAmi[] = R"({"ports": [{"driver": "mraidnt"}, {"driver": "aic78xx"}, {"driver": "mraid2k"}]})";

TEST(AdapterRegistry, ClassOrdinals)
{
    auto library = LibraryOver(MachineFor(kAmiScsiAmi));
    AdapterRegistry& registry = library->Adapters();
    ASSERT_EQ(registry.BuildAdapters(), status::kOk);
    // With toIndex the row turns a class and ordinal into an adapter index, otherwise an index
    // into an ordinal. Classes 4 and 5 are numbered among all adapters, so the number passes
    // through unchanged as long as it is below 3. The class value 0x10000001 counts as class 1 on
    // the way to an index, but the way back compares all 32 bits and finds nothing.
    struct Row {
        const char* what;
        bool toIndex;
        uint32_t adapterClass, number;
        bool found;
        uint32_t result;
    } rows[] = {
        {"second AMI adapter", true, 1, 1, true, 2},
        {"first AMI adapter", true, 1, 0, true, 0},
        {"third AMI adapter of two", true, 1, 2, false, 0},
        {"SCSI numbered among all", true, 4, 1, true, 1},
        {"IDE numbered among all, even on a SCSI port", true, 5, 2, true, 2},
        {"number beyond the adapters", true, 4, 3, false, 0},
        {"upper class bits ignored", true, 0x10000001, 1, true, 2},
        {"no MYLEX adapter", true, 2, 0, false, 0},
        {"adapter 2 is the second AMI", false, 1, 2, true, 1},
        {"port 1 is not AMI", false, 1, 1, false, 0},
        {"SCSI adapter keeps its number", false, 4, 1, true, 1},
        {"class compared on all 32 bits", false, 0x10000001, 2, false, 0},
        {"index beyond the adapters", false, 1, 3, false, 0},
    };
    for (const Row& row : rows) {
        uint32_t result = 77;
        bool found = row.toIndex ? registry.ClassOrdinalToIndex(row.adapterClass, row.number, &result)
                                 : registry.IndexToClassOrdinal(row.adapterClass, row.number, &result);
        EXPECT_EQ(found, row.found) << row.what;
        // A failed lookup must leave the output alone, so 77 is expected to survive.
        EXPECT_EQ(result, row.found ? row.result : 77u) << row.what;
    }
}

TEST(AdapterRegistry, BuiltOnceAndNeverRebuilt)
{
    auto machine = MachineFor(kAmiScsiAmi);
    auto library = LibraryOver(machine);
    // Drops what the load itself read, so that the log shows just what building the registry does.
    machine->ClearLog();
    uint32_t out = 0;
    EXPECT_EQ(PublicNumber(library->MapAdapter(4, 0, &out, 1)), 0u);
    const size_t afterFirst = machine->Log().size();
    EXPECT_EQ(PublicNumber(library->MapAdapter(4, 0, &out, 1)), 0u);
    EXPECT_EQ(library->Adapters().AdapterCount(), 3u);
    // The second call must not touch the machine at all, so the log may not have grown by a single
    // entry.
    EXPECT_EQ(machine->Log().size(), afterFirst);
    // The port table was read at load; the registry reads nothing again.
    auto opened = PathsOf(*machine, sim::Operation::RegistryOpen);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0"), 0);
}

TEST(AdapterRegistry, AllocationFailureLeavesItEmptyAndTheNextCallBuilds)
{
    auto library = LibraryOver(MachineFor(kAmiScsiAmi));
    // Ports without an initiator id and with one bus get no bus map, so each
    // adapter is one allocation: the second one fails.
    library->Memory().RefuseAfter(1);
    EXPECT_EQ(library->Adapters().BuildAdapters(), status::kNotEnoughMemory);
    // The first adapter had already been made when the second failed; it is dropped too, so no
    // half-built list is visible.
    EXPECT_EQ(library->Adapters().AdapterCount(), 0u);
    uint32_t out = 0;
    // This call tries to build again and fails again, since memory is still refused; 8 is the
    // public number for too little memory.
    EXPECT_EQ(PublicNumber(library->MapAdapter(1, 1, &out, 1)), 8u);

    library->Memory().Unlimited();
    EXPECT_EQ(PublicNumber(library->MapAdapter(1, 1, &out, 1)), 0u);
    // The same request now succeeds: AMI ordinal 1 is adapter 2.
    EXPECT_EQ(out, 2u);
    EXPECT_EQ(library->Adapters().AdapterCount(), 3u);
}

TEST(AdapterRegistry, BusCountIsThePortsEvenBeyondTheMaps)
{
    auto library = LibraryOver(MachineFor(R"({"ports": [{"driver": "atapi", "buses": [{}]},
        {"driver": "aic78xx", "initiatorId": 7, "buses": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}]}]})"));
    ASSERT_EQ(library->Adapters().BuildAdapters(), status::kOk);
    Adapter* noMaps = library->Adapters().FindAdapter(0, 0);
    ASSERT_NE(noMaps, nullptr);
    EXPECT_EQ(noMaps->BusCount(), 1u);
    EXPECT_EQ(noMaps->BusMap(0), nullptr);
    Adapter* ten = library->Adapters().FindAdapter(0, 1);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->BusCount(), 10u);
    // Maps end at bus 7 although BusCount says 10, so code that walks all buses must expect a null
    // map.
    EXPECT_NE(ten->BusMap(7), nullptr);
    EXPECT_EQ(ten->BusMap(8), nullptr);
}

TEST(AdapterRegistry, HazardAndUnknownAdapters)
{
    auto library = LibraryOver(MachineFor(kAmiScsiAmi));
    uint32_t hazard = 77;
    EXPECT_EQ(PublicNumber(library->GetAdapterHazard(99, &hazard)), 1200u);
    // The hazard is written on failure as well: 9 replaces the 77 for an adapter that does not
    // exist.
    EXPECT_EQ(hazard, 9u);
    EXPECT_EQ(PublicNumber(library->GetAdapterHazard(1, &hazard)), 0u);
    EXPECT_EQ(hazard, 0u);
    // The output pointer is optional; the status is still returned.
    EXPECT_EQ(PublicNumber(library->GetAdapterHazard(1, nullptr)), 0u);

    auto none = LibraryOver(MachineFor(R"({"ports": []})"));
    // Here a failed registry build comes out as a bad device with hazard 9, whereas MapAdapter
    // passes the registry's own error on.
    EXPECT_EQ(none->GetAdapterHazard(0, &hazard), status::kBadDevice);
    EXPECT_EQ(hazard, 9u);
}

TEST(AdapterExports, CloseAndMap)
{
    auto library = LibraryOver(MachineFor(kAmiScsiAmi));
    EXPECT_EQ(PublicNumber(library->CloseAdapter(0)), 1200u); // nothing built yet
    // Closing does not start a build, unlike mapping.
    EXPECT_EQ(library->Adapters().AdapterCount(), 0u);

    uint32_t out = 77;
    EXPECT_EQ(PublicNumber(library->MapAdapter(1, 1, nullptr, 1)), 0u);
    // The last argument is the direction: 1 goes from class ordinal to index, 2 from index to
    // class ordinal. Any other value, such as 3, is refused and the output stays as it was.
    EXPECT_EQ(PublicNumber(library->MapAdapter(1, 1, &out, 3)), 1200u);
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(PublicNumber(library->MapAdapter(1, 1, &out, 1)), 0u);
    EXPECT_EQ(out, 2u);
    EXPECT_EQ(PublicNumber(library->MapAdapter(1, 2, &out, 2)), 0u);
    EXPECT_EQ(out, 1u);
    out = 77;
    // Adapter 1 is the SCSI port, so it has no ordinal among the AMI adapters.
    EXPECT_EQ(PublicNumber(library->MapAdapter(1, 1, &out, 2)), 1200u);
    EXPECT_EQ(out, 77u);

    EXPECT_EQ(PublicNumber(library->CloseAdapter(0)), 0u); // the AMI adapter closes its port
    EXPECT_EQ(PublicNumber(library->CloseAdapter(3)), 1200u);
}

TEST(AdapterExports, NoPortsMeansTheRegistryError)
{
    auto library = LibraryOver(MachineFor(R"({"ports": []})"));
    uint32_t out = 0;
    const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    EXPECT_EQ(PublicNumber(library->MapAdapter(4, 0, &out, 1)), 2u);
    // The command is a well-formed 36-byte INQUIRY, but the registry error, public number 2, comes
    // back before the adapter is looked at.
    EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(0, 0, 0, cdb, 6, data, sizeof data)), 2u);
    EXPECT_EQ(PublicNumber(library->SendDeviceData(0, 0, 0, cdb, 6, data, sizeof data)), 2u);
}

TEST(DeviceCommands, UnknownAdapterAndUnknownFamily)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{}]}]})");
    auto library = LibraryOver(machine);
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[255];
    // The fill pattern shows later that a refused command leaves the caller's buffer alone.
    std::memset(data, 0xEE, sizeof data);
    EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(5, 0, 0, inquiry, 6, data, sizeof data)), 1200u);
    // There is one port, so adapter 5 uses the fallback lock, which must be released on the error
    // path too.
    EXPECT_EQ(library->Locks().LockFor(5).Depth(), 0u);
    // Only the low byte of the adapter number counts: 256 is adapter 0, a plain
    // SCSI port without a target 0, whose pass-through the host refuses (130).
    EXPECT_EQ(PublicNumber(library->IssueDeviceCmd(256, 0, 0, inquiry, 6, data, sizeof data)), 130u);
    EXPECT_EQ(data[0], 0xEE);
    EXPECT_EQ(library->Locks().LockFor(0).Depth(), 0u);
}

TEST(DeviceCommands, DataBeyondTheLimitsIsRefusedBeforeAnythingIsSent)
{
    auto library = LibraryOver(MachineFor(R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{}]}]})"));
    std::vector<uint8_t> image(65536, 0x5A);
    // Bytes 6 to 8 hold the length, high byte first: 01 00 00 is 65536, above the 49152 limit.
    const uint8_t writeBuffer64k[10] = {0x3B, 0x05, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0};
    EXPECT_EQ(PublicNumber(library->SendDeviceData(0, 0, 0, writeBuffer64k, 10, image.data(), 65536)), 0x100012u);
    // Fits 49152 but not the 32768-byte data area.
    const uint8_t writeBuffer40k[10] = {0x3B, 0x05, 0, 0, 0, 0, 0x00, 0xA0, 0x00, 0};
    // 00 A0 00 is 40960, so this one passes the first limit and is stopped by the second, with the
    // same public number.
    EXPECT_EQ(PublicNumber(library->SendDeviceData(0, 0, 0, writeBuffer40k, 10, image.data(), 40960)), 0x100012u);
    EXPECT_EQ(library->Locks().LockFor(0).Depth(), 0u);
}

} // namespace
} // namespace veldrane
