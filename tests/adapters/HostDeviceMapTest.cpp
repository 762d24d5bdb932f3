/*
 * Runs the host device map against simulated machines. A JSON description becomes a machine, a
 * library is opened over it, and the map is taken from that library. The tests then compare the
 * table entries, the lookup answers and the machine's request log, which shows which device names
 * were opened and in what order. Time moves only when a test advances the machine's clock, so the
 * age at which the table is rebuilt can be hit to the millisecond. The last test runs lookups in
 * several threads while the clock moves on.
 */
#include "adapters/HostDeviceMap.h"

#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;
using testing::PathsOf;
using testing::RequestsOf;

// Port 0 bus 0: fixed disk 0, removable disk 1, disk 2 without a medium, a
// scanner, a CD-ROM as volume E; bus 1: a tape, a fixed disk at LUN 2
// and a disk that no longer answers its geometry. Port 1: a fixed disk.
// Volume C is fixed; only CD-ROM volumes enter the map.
constexpr char kMapMachine[] = R"({"clock": {"tickMilliseconds": 1000},
  "ports": [
    {"driver": "aic78xx", "initiatorId": 7, "buses": [
      {"devices": [
        {"target": 0, "type": "disk", "capacityBlocks": 1000},
        {"target": 1, "type": "disk", "removable": true, "capacityBlocks": 1000},
        {"target": 2, "type": "disk", "notReady": true},
        {"target": 4, "type": "scanner"},
        {"target": 5, "type": "cdrom", "volume": "E"}]},
      {"devices": [
        {"target": 3, "type": "tape", "removable": true},
        {"target": 6, "type": "disk", "lun": 2},
        {"target": 9, "type": "disk", "vanishAfter": 0}]}]},
    {"driver": "aic78xx", "buses": [{"devices": [{"target": 2, "type": "disk"}]}]}],
  "volumes": [{"letter": "C", "type": "fixed", "extents": [{"disk": 0}]}]})";

// The machine is declared before the library because members are initialised in that order and the
// library is made from the machine. Destruction runs the other way round, so the library goes
// first.
struct MapBench {
    explicit MapBench(const char* json = kMapMachine) : machine(MachineFor(json)), library(LibraryOver(machine)) {}
    std::shared_ptr<sim::Machine> machine;
    std::unique_ptr<Library> library;
    // The reference belongs to the library and must not outlive the bench.
    HostDeviceMap& map() { return library->DeviceMap(); }
};

std::string PathFor(HostDeviceMap& map, uint8_t port, uint8_t path, uint8_t target)
{
    // The result of the call is ignored, so the returned text rests on DevicePathFor writing a
    // terminated string for addresses that are not in the map too. Those yield the name of the
    // SCSI port.
    char text[32];
    map.DevicePathFor(port, path, target, text, sizeof text);
    return text;
}

TEST(HostDeviceMap, BuildProbesEachKindInOrder)
{
    MapBench s;
    s.map().UpdateDeviceMap();
    // Each kind is numbered from 0 and probed until a number does not open. The machine has six
    // disks, so PhysicalDrive0 to 5 open and the failing PhysicalDrive6 ends that scan; Scanner1
    // and TAPE1 end theirs in the same way.
    EXPECT_EQ(PathsOf(*s.machine, sim::Operation::Open),
              (std::vector<std::string>{"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive1", "\\\\.\\PhysicalDrive2",
                                        "\\\\.\\PhysicalDrive3", "\\\\.\\PhysicalDrive4", "\\\\.\\PhysicalDrive5",
                                        "\\\\.\\PhysicalDrive6", "\\\\.\\Scanner0", "\\\\.\\Scanner1", "\\\\.\\TAPE0",
                                        "\\\\.\\TAPE1", "\\\\.\\E:"}));
    for (const sim::Request& open : RequestsOf(*s.machine, sim::Operation::Open)) {
        EXPECT_EQ(open.access, 0u) << open.path << " is probed without access rights";
    }
    // Both volumes are asked for their type, but only E, the CD-ROM, is opened above.
    EXPECT_EQ(PathsOf(*s.machine, sim::Operation::DriveType), (std::vector<std::string>{"C:\\", "E:\\"}));
    EXPECT_EQ(s.machine->OpenHandleCount(), 0u);

    DeviceMapEntry entries[kDeviceMapEntries];
    // Six disks, one scanner, one tape and one CD-ROM volume make nine entries.
    ASSERT_EQ(s.map().Snapshot(entries), 9u);
    // Numbers restart at 0 with each kind, so scanner and tape both have number 0. Media is 1 for
    // a fixed disk and 2 for a removable one. Drive 2 has no medium and counts as removable, while
    // drive 4 does not answer its geometry and stays at 0.
    struct ExpectedEntry {
        uint8_t port, path, target, lun;
        int32_t number;
        uint32_t kind, media;
    } expected[] = {
        {0, 0, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 0, 2}, {0, 0, 2, 0, 2, 0, 2}, {0, 1, 6, 2, 3, 0, 1},
        {0, 1, 9, 0, 4, 0, 0}, {1, 0, 2, 0, 5, 0, 1}, {0, 0, 4, 0, 0, 1, 0}, {0, 1, 3, 0, 0, 2, 2},
    };
    for (uint32_t i = 0; i < 8; ++i) {
        const DeviceMapEntry& e = entries[i];
        EXPECT_EQ(e.address.length, 8u) << i;
        EXPECT_EQ(e.address.port, expected[i].port) << i;
        EXPECT_EQ(e.address.path, expected[i].path) << i;
        EXPECT_EQ(e.address.target, expected[i].target) << i;
        EXPECT_EQ(e.address.lun, expected[i].lun) << i;
        EXPECT_EQ(e.number, expected[i].number) << i;
        EXPECT_EQ(e.kind, expected[i].kind) << i;
        EXPECT_EQ(e.media, expected[i].media) << i;
    }
    // Then the CD-ROM volumes, by letter.
    EXPECT_EQ(entries[8].number, 'E');
    EXPECT_EQ(entries[8].kind, kMapCdromVolume);
    EXPECT_EQ(entries[8].media, kMediaRemovable);
    // The slot behind the ninth entry is unused, which shows as number -1 and an address length of
    // all ones.
    EXPECT_EQ(entries[9].number, -1);
    EXPECT_EQ(entries[9].address.length, 0xFFFFFFFFu);
}

TEST(HostDeviceMap, RebuiltAfter40Seconds)
{
    MapBench s;
    // A build opens drive 0 once and the log is not cleared in this test, so this count equals the
    // number of builds so far.
    auto probesOfDrive0 = [&] {
        size_t count = 0;
        for (const std::string& path : PathsOf(*s.machine, sim::Operation::Open)) {
            count += path == "\\\\.\\PhysicalDrive0" ? 1 : 0;
        }
        return count;
    };
    // Asking for the time of the last build does not itself build the map; the first lookup below
    // does.
    EXPECT_EQ(s.map().LastBuild(), 0u);
    EXPECT_TRUE(s.map().FindDevice(0, 0, 0));
    EXPECT_EQ(probesOfDrive0(), 1u);
    EXPECT_EQ(s.map().LastBuild(), 1000u);
    // The build was at 1000, so this brings the clock to 40999 and the table to an age of 39999.
    // One more millisecond makes the age 40000 and the next lookup rebuilds, at 41000.
    s.machine->AdvanceMilliseconds(39999);
    EXPECT_TRUE(s.map().IsRemovableDevice(0, 0, 1));
    EXPECT_EQ(probesOfDrive0(), 1u) << "39.999 seconds: still fresh";
    s.machine->AdvanceMilliseconds(1);
    EXPECT_FALSE(s.map().IsRemovableDevice(0, 0, 0));
    EXPECT_EQ(probesOfDrive0(), 2u) << "40 seconds: rebuilt";
    EXPECT_EQ(s.map().LastBuild(), 41000u);
}

TEST(HostDeviceMap, Lookups)
{
    MapBench s;
    HostDeviceMap& map = s.map();
    uint32_t index = 99;
    // Drives take indexes 0 to 5 and the scanner 6, which leaves 7 for the tape.
    EXPECT_TRUE(map.FindDevice(0, 1, 3, &index));
    EXPECT_EQ(index, 7u);
    // FFh matches any port or path. Target 2 exists on port 0 (index 2) and on port 1 (index 5),
    // and the lower index wins.
    EXPECT_TRUE(map.FindDevice(0xFF, 0xFF, 2, &index));
    EXPECT_EQ(index, 2u) << "the first target 2 in table order";
    EXPECT_TRUE(map.FindDevice(1, 0xFF, 0xFF, &index));
    EXPECT_EQ(index, 5u);
    EXPECT_FALSE(map.FindDevice(0, 0, 7));
    EXPECT_FALSE(map.FindDevice(2, 0xFF, 0xFF));

    EXPECT_FALSE(map.IsRemovableDevice(0, 0, 0));
    EXPECT_TRUE(map.IsRemovableDevice(0, 0, 1));
    EXPECT_TRUE(map.IsRemovableDevice(0, 0, 2)) << "not ready";
    EXPECT_TRUE(map.IsRemovableDevice(0, 0, 5)) << "CD-ROM volume";
    EXPECT_TRUE(map.IsRemovableDevice(0, 1, 3)) << "tape";
    EXPECT_FALSE(map.IsRemovableDevice(0, 0, 4)) << "scanners are not asked";
    EXPECT_FALSE(map.IsRemovableDevice(0, 1, 9)) << "geometry unanswered: media unknown";
    EXPECT_FALSE(map.IsRemovableDevice(0, 0, 7)) << "not in the map";

    EXPECT_EQ(PathFor(map, 0, 0, 0), "\\\\.\\PhysicalDrive0");
    EXPECT_EQ(PathFor(map, 0, 1, 6), "\\\\.\\PhysicalDrive3");
    EXPECT_EQ(PathFor(map, 0, 0, 4), "\\\\.\\Scanner0");
    EXPECT_EQ(PathFor(map, 0, 1, 3), "\\\\.\\TAPE0");
    EXPECT_EQ(PathFor(map, 0, 0, 5), "\\\\.\\E:");
    // An address without an entry falls back to the name of its port. The port is not checked:
    // port 3 gives a name although this machine has only ports 0 and 1.
    EXPECT_EQ(PathFor(map, 0, 0, 8), "\\\\.\\SCSI0:");
    EXPECT_EQ(PathFor(map, 3, 0, 0), "\\\\.\\SCSI3:");

    MemberAddress address{};
    EXPECT_TRUE(map.PortAddress(1, &address));
    EXPECT_EQ(address.target, 2);
    EXPECT_EQ(address.channel, 0);
    EXPECT_EQ(address.adapter, 1);
    EXPECT_FALSE(map.PortAddress(4, &address));

    // The (number + 1)-th device of a port in map order.
    EXPECT_TRUE(map.LocateDevice(1, 0, &address));
    EXPECT_EQ(address.target, 1);
    EXPECT_TRUE(map.LocateDevice(3, 0, &address));
    EXPECT_EQ(address.target, 6);
    EXPECT_EQ(address.channel, (2 << 3) | 1) << "LUN 2 above path 1";
    EXPECT_TRUE(map.LocateDevice(5, 0, &address));
    EXPECT_EQ(address.target, 4) << "after the port's physical drives its scanner";
    EXPECT_FALSE(map.LocateDevice(1, 1, &address)) << "port 1 has one device";
    EXPECT_TRUE(map.LocateDevice(0, 1, nullptr));
}

// Physical drives 0, 1 and 3: the scan stops at the missing 2.
constexpr char kGap[] = R"({"ports": [{"buses": [{"devices": [
    {"target": 0, "type": "disk", "number": 0}, {"target": 1, "type": "disk", "number": 1},
    {"target": 3, "type": "disk", "number": 3}]}]}]})";

TEST(HostDeviceMap, MissingNumberEndsTheScanAndLocateProbesOnDemand)
{
    MapBench s(kGap);
    DeviceMapEntry entries[kDeviceMapEntries];
    s.map().UpdateDeviceMap();
    ASSERT_EQ(s.map().Snapshot(entries), 2u);
    EXPECT_EQ(entries[0].number, 0);
    EXPECT_EQ(entries[1].number, 1);
    EXPECT_FALSE(s.map().FindDevice(0, 0, 3));
    EXPECT_EQ(PathFor(s.map(), 0, 0, 3), "\\\\.\\SCSI0:");

    s.machine->ClearLog();
    MemberAddress address{};
    // With FFh as the port the number means a physical drive, not a position on a port. Drive 3 is
    // not in the table, so it is opened on its own and added as a third entry.
    EXPECT_TRUE(s.map().LocateDevice(3, 0xFF, &address));
    EXPECT_EQ(address.target, 3);
    EXPECT_EQ(PathsOf(*s.machine, sim::Operation::Open), std::vector<std::string>{"\\\\.\\PhysicalDrive3"});
    ASSERT_EQ(s.map().Snapshot(entries), 3u);
    EXPECT_EQ(entries[2].number, 3);
    EXPECT_EQ(entries[2].media, kMediaFixed);
    EXPECT_EQ(PathFor(s.map(), 0, 0, 3), "\\\\.\\PhysicalDrive3");

    s.machine->ClearLog();
    EXPECT_TRUE(s.map().LocateDevice(1, 0xFF, &address));
    EXPECT_EQ(address.target, 1);
    EXPECT_TRUE(s.machine->Log().empty()) << "number 1 is in the map";
    // Drive 2 does not exist: the one open fails, and the table keeps its three entries.
    EXPECT_FALSE(s.map().LocateDevice(2, 0xFF, &address));
    EXPECT_EQ(PathsOf(*s.machine, sim::Operation::Open), std::vector<std::string>{"\\\\.\\PhysicalDrive2"});
    EXPECT_EQ(s.map().Snapshot(entries), 3u);
}

// 20 disks, 3 scanners, 3 tapes and a CD-ROM on two ports.
std::string ManyDevices()
{
    std::string devices[2];
    // Even numbers go to port 0 and odd ones to port 1, with target i / 2. The CD-ROM, i = 26,
    // lands on port 0 at target 13, a target no other device has, so a search for 13 on any port
    // can find nothing else.
    for (int i = 0; i < 27; ++i) {
        const char* type = i < 20 ? "disk" : i < 23 ? "scanner" : i < 26 ? "tape" : "cdrom";
        std::string& list = devices[i % 2];
        if (!list.empty()) list += ", ";
        list += "{\"target\": " + std::to_string(i / 2) + ", \"type\": \"" + type + "\"" +
                (i == 26 ? ", \"volume\": \"R\"" : "") + "}";
    }
    return R"({"ports": [{"buses": [{"devices": [)" + devices[0] + R"(]}]}, {"buses": [{"devices": [)" + devices[1] +
           "]}]}]}";
}

TEST(HostDeviceMap, TwentyFourEntriesAtMost)
{
    MapBench s(ManyDevices().c_str());
    DeviceMapEntry entries[kDeviceMapEntries];
    s.map().UpdateDeviceMap();
    // 20 disks and 3 scanners leave one slot, which the first tape takes. The other two tapes and
    // the CD-ROM are left out.
    ASSERT_EQ(s.map().Snapshot(entries), 24u);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(entries[i].kind, kMapPhysicalDrive) << i;
    for (int32_t i = 20; i < 23; ++i) EXPECT_EQ(entries[i].kind, kMapScanner) << i;
    EXPECT_EQ(entries[23].kind, kMapTape);
    EXPECT_EQ(entries[23].number, 0);
    EXPECT_FALSE(s.map().FindDevice(0xFF, 0xFF, 13)) << "the CD-ROM did not fit";
    // Devices that answer on a full table are dropped without ending the scan.
    std::vector<std::string> opens = PathsOf(*s.machine, sim::Operation::Open);
    EXPECT_EQ(opens.back(), "\\\\.\\R:");
    // TAPE0 to TAPE2 answer, so the scan goes on to TAPE3, which does not open, although the table
    // was full after TAPE0.
    EXPECT_EQ(opens[opens.size() - 2], "\\\\.\\TAPE3");
}

TEST(HostDeviceMap, LookupsFromSeveralThreadsWhileItIsRebuilt)
{
    MapBench s;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (PathFor(s.map(), 0, 1, 3) != "\\\\.\\TAPE0") ++wrong;
                if (!s.map().IsRemovableDevice(0, 0, 1)) ++wrong;
            }
        });
    }
    // Only the clock moves here; the lookups in the threads do the rebuilding. Two steps of 20
    // seconds reach the 40 second limit, so the table can go stale up to 25 times while the
    // threads run.
    for (int i = 0; i < 50; ++i) s.machine->AdvanceMilliseconds(20000);
    // The threads hold references to the bench and the counter, so they must be joined before the
    // counter is judged and before either goes out of scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "no lookup sees a table half built";
}

} // namespace
} // namespace veldrane
