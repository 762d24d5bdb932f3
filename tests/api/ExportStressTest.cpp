// Several threads call the exports at once while the virtual clock moves, so
// lists, records and bus maps are rebuilt under their feet.
#include "api/Library.h"

#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

constexpr char kMachine[] = R"({
  "ports": [
    {"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
        {"target": 0, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "0340",
         "serial": "LJ123456", "capacityBlocks": 17783240},
        {"target": 1, "type": "disk", "vendor": "IBM", "product": "DDYS-T36950N", "revision": "S80D",
         "serial": "3CD1ABCDEF", "capacityBlocks": 71687372},
        {"target": 4, "type": "cdrom", "vendor": "TOSHIBA", "product": "CD-ROM XM-6401TA", "revision": "1009"}]}]},
    {"driver": "atapi", "buses": [{"devices": [
        {"target": 0, "type": "disk", "vendor": "WDC", "product": "WD200BB", "revision": "24.3",
         "capacityBlocks": 39102336}]}]}
  ]})";

bool Terminated(const char* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

TEST(ExportStress, ThreadsFinishWithoutTornRecords)
{
    auto machine = MachineFor(kMachine);
    auto library = LibraryOver(machine);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> calls{0};

    auto lists = [&] {
        while (!stop) {
            uint32_t adapters = 0, devices = 0;
            static_cast<void>(library->CountAllUnits(&adapters, &devices));
            DeviceRecord records[8];
            std::memset(records, 0xAB, sizeof records);
            uint32_t n = devices < 8 ? devices : 8;
            if (library->GetAllDrives(records, n) == 0) {
                for (uint32_t i = 0; i < n; ++i) {
                    if (!Terminated(records[i].inquiryId, 40) || !Terminated(records[i].revision, 10)) ++torn;
                }
            }
            uint32_t count = 0;
            static_cast<void>(library->CountLogicalDrives(&count));
            LogicalDriveInfo info;
            static_cast<void>(library->GetLogDriveInfo(0, &info));
            ++calls;
        }
    };
    auto details = [&] {
        while (!stop) {
            DeviceRecord record;
            if (library->GetDriveDetails(0, 0, 1, &record) == 0 &&
                (record.target != 1 || record.channel != 0 || record.adapter != 0)) {
                ++torn;
            }
            AdapterInfo info;
            static_cast<void>(library->GetAdapterInfo(0, 2, &info));
            static_cast<void>(library->GetAdapterInfo(1, 1, &info));
            uint32_t level = 0;
            static_cast<void>(library->GetRaidLevel(0, 0, 0, &level));
            ++calls;
        }
    };
    auto commands = [&] {
        const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
        const uint8_t readCapacity[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        while (!stop) {
            uint8_t data[64];
            static_cast<void>(library->IssueDeviceCmd(0, 0, 0, inquiry, 6, data, sizeof data));
            static_cast<void>(library->IssueDeviceCmd(1, 0, 0, readCapacity, 10, data, sizeof data));
            library->GetDrivesMask(0, 0, 0);
            ++calls;
        }
    };
    auto clock = [&] {
        while (!stop) {
            machine->AdvanceSeconds(7);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    std::vector<std::thread> threads;
    threads.emplace_back(lists);
    threads.emplace_back(lists);
    threads.emplace_back(details);
    threads.emplace_back(commands);
    threads.emplace_back(commands);
    threads.emplace_back(clock);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stop = true;
    for (auto& t : threads) t.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(calls.load(), 0);
    for (uint32_t a = 0; a < 2; ++a) EXPECT_EQ(library->Locks().LockFor(a).Depth(), 0u);
    EXPECT_EQ(library->Devices().Lock().Depth(), 0u);
    EXPECT_EQ(library->LogicalDrives().Lock().Depth(), 0u);
}

} // namespace
} // namespace veldrane
