// The first inventory (count the units, then list every drive) on machines of
// 1 to 16 ports, each with 2 buses of 15 disks: time and host requests per
// device, which should stay flat as the machine grows; and the repeat within
// the cache's time, which sends nothing.
#include "api/Library.h"
#include "bench/BenchMachines.h"
#include "sim/Machine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace veldrane::bench {

namespace {

constexpr uint32_t kBuses = 2;
constexpr uint32_t kDisksPerBus = 15;

std::shared_ptr<sim::Machine> Farm(uint32_t ports)
{
    std::string error;
    return sim::Machine::FromJson(DiskFarm(ports, kBuses, kDisksPerBus), "disk farm", &error);
}

// Everything the machine was asked, also what its bounded log let go.
double RequestsSeen(const sim::Machine& machine)
{
    return static_cast<double>(machine.Log().size() + machine.DroppedRequests());
}

uint32_t Inventory(Library& library, std::vector<DeviceRecord>& records)
{
    uint32_t adapters = 0;
    uint32_t devices = 0;
    if (!library.CountAllUnits(&adapters, &devices).Ok()) return 0;
    records.resize(devices);
    if (!library.GetAllDrives(records.data(), devices).Ok()) return 0;
    return devices;
}

void FirstInventory(benchmark::State& state)
{
    const auto ports = static_cast<uint32_t>(state.range(0));
    double devices = 0;
    double requests = 0;
    std::vector<DeviceRecord> records;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<sim::Machine> machine = Farm(ports);
        auto library = std::make_unique<Library>(machine);
        machine->ClearLog();
        state.ResumeTiming();
        const uint32_t found = Inventory(*library, records);
        state.PauseTiming();
        if (found != ports * kBuses * kDisksPerBus) {
            state.SkipWithError("the inventory missed disks");
            break;
        }
        devices += found;
        requests += RequestsSeen(*machine);
        library.reset();
        state.ResumeTiming();
    }
    state.counters["devices"] = static_cast<double>(ports * kBuses * kDisksPerBus);
    state.counters["time_per_device"] =
        benchmark::Counter(devices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["requests_per_device"] = devices != 0 ? requests / devices : 0;
}

void CachedInventory(benchmark::State& state)
{
    const auto ports = static_cast<uint32_t>(state.range(0));
    std::shared_ptr<sim::Machine> machine = Farm(ports);
    auto library = std::make_unique<Library>(machine);
    std::vector<DeviceRecord> records;
    Inventory(*library, records);
    machine->ClearLog();
    for (auto _ : state) benchmark::DoNotOptimize(Inventory(*library, records));
    state.counters["requests_per_call"] =
        RequestsSeen(*machine) / static_cast<double>(state.iterations() != 0 ? state.iterations() : 1);
}

} // namespace

BENCHMARK(FirstInventory)->Name("inventory/first")->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(CachedInventory)->Name("inventory/cached")->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace veldrane::bench
