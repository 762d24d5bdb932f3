// A firmware download into a simulated disk, against a plain copy of the same
// bytes. The image is the largest a download at running offsets can carry:
// the WRITE BUFFER offset field holds 24 bits, so 16 MiB.
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "bench/BenchMachines.h"
#include "sim/Machine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace veldrane::bench {

namespace {

// 16,777,216 bytes, or 512 chunks of 32 KiB; the last chunk starts at 0xFF8000, which still fits
// 24 bits.
constexpr uint32_t kImageBytes = 16u << 20;

std::vector<uint8_t> Image()
{
    std::vector<uint8_t> image(kImageBytes);
    // Since 7 is odd, the bytes run through all 256 values before they repeat: 3, 10, 17 and so
    // on.
    for (uint32_t i = 0; i < kImageBytes; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    // Offset 16 must agree with the revisionOffset in DownloadDisk. Four bytes are copied, without
    // the terminating zero.
    std::memcpy(image.data() + 16, "C003", 4);
    return image;
}

// Each pass gets a new machine and library, so none starts with a disk that already took the
// image. Building, checking and tearing down run with the clock paused, which leaves
// FirmwareDownload as the timed work.
void Download(benchmark::State& state)
{
    const std::vector<uint8_t> image = Image();
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        std::shared_ptr<sim::Machine> machine = sim::Machine::FromJson(DownloadDisk(kImageBytes), "download", &error);
        auto library = std::make_unique<Library>(machine);
        state.ResumeTiming();
        const uint32_t status = PublicNumber(library->FirmwareDownload(0, 0, 2, image.data(), kImageBytes, 0));
        state.PauseTiming();
        std::vector<uint8_t> received;
        // The status is tested first, so the machine is not asked for an image after a failed
        // download.
        if (status != 0 || !machine->AssembledImage(0, 0, 2, 0, &received) || received != image) {
            state.SkipWithError("the image did not arrive whole");
            break;
        }
        library.reset();
        machine.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
}

void PlainCopy(benchmark::State& state)
{
    const std::vector<uint8_t> image = Image();
    for (auto _ : state) {
        // The allocation and the vector's zero fill are timed along with the memcpy.
        std::vector<uint8_t> copy(image.size());
        std::memcpy(copy.data(), image.data(), image.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
}

} // namespace

BENCHMARK(Download)->Name("download/library")->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopy)->Name("download/copy")->Unit(benchmark::kMillisecond);

} // namespace veldrane::bench
