// One raw command through the library's export, against the same host
// requests handed to the simulated machine directly: the library's own cost
// per command. The export runs on the machine VELDRANE_HOST names (scripts/bench
// sets the lab machine); the direct side loads the same file.
#include "adapters/PassThrough.h"
#include "sim/Machine.h"
#include "veldrane.h"
#include "windows/Access.h"
#include "windows/ControlCodes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace veldrane::bench {

namespace {

constexpr uint8_t kTestUnitReady[6] = {0x00, 0, 0, 0, 0, 0};
constexpr uint8_t kInquiry36[6] = {0x12, 0, 0, 0, 36, 0};
constexpr char kFirstDisk[] = "\\\\.\\PhysicalDrive0"; // adapter 0, bus 0, target 0 of the lab machine

const char* DescriptionPath() { return std::getenv("VELDRANE_HOST"); }

void ExportCommands(benchmark::State& state)
{
    if (DescriptionPath() == nullptr) {
        state.SkipWithError("VELDRANE_HOST names no host description");
        return;
    }
    uint8_t data[36] = {};
    // The first call builds the registry and opens the adapter.
    if (ScsiIssueDeviceCmd(0, 0, 0, kTestUnitReady, 6, nullptr, 0) != 0) {
        state.SkipWithError("TEST UNIT READY failed on adapter 0, bus 0, target 0");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScsiIssueDeviceCmd(0, 0, 0, kTestUnitReady, 6, nullptr, 0));
        benchmark::DoNotOptimize(ScsiIssueDeviceCmd(0, 0, 0, kInquiry36, 6, data, sizeof data));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}

// One command as the host sees it: open the disk's path, send the
// pass-through, close.
uint32_t HostCommand(sim::Machine& machine, const uint8_t* cdb, uint32_t transfer, uint8_t* block)
{
    HostHandle handle = 0;
    uint32_t result = machine
                          .OpenPath(kFirstDisk, kGenericRead | kGenericWrite, kShareRead | kShareWrite, kOpenExisting,
                                    &handle, nullptr)
                          .Number();
    if (result != 0) return result;
    PassThroughRequest request;
    request.cdb = cdb;
    request.cdbLength = 6;
    request.cdbBytes = 6;
    request.dataIn = true;
    request.transferLength = transfer;
    BuildPassThrough(block, request);
    uint32_t inSize = 0;
    uint32_t outSize = 0;
    PassThroughSizes(true, transfer, &inSize, &outSize);
    uint32_t returned = 0;
    result = machine.Control(handle, win::kIoctlScsiPassThrough, block, inSize, block, outSize, &returned).Number();
    static_cast<void>(machine.ClosePath(handle));
    return result;
}

void HostRequests(benchmark::State& state)
{
    if (DescriptionPath() == nullptr) {
        state.SkipWithError("VELDRANE_HOST names no host description");
        return;
    }
    std::string error;
    std::shared_ptr<sim::Machine> machine = sim::Machine::FromFile(DescriptionPath(), &error);
    if (!machine) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint8_t block[kPassThroughDataOffset + 36] = {};
    if (HostCommand(*machine, kTestUnitReady, 0, block) != 0) {
        state.SkipWithError("the host refused the pass-through");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(HostCommand(*machine, kTestUnitReady, 0, block));
        benchmark::DoNotOptimize(HostCommand(*machine, kInquiry36, 36, block));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}

} // namespace

BENCHMARK(ExportCommands)->Name("command/export");
BENCHMARK(HostRequests)->Name("command/host");

} // namespace veldrane::bench
