// The tool's catalog match: a full catalog (the 32,768 bytes its reader
// takes) against 1,000 devices, none of which any entry fits, so every device
// is compared with every entry.
#include "tool/Catalog.h"
#include "tool/ConsoleWriter.h"
#include "tool/Eligibility.h"
#include "tool/Inventory.h"
#include "tool/TextScanner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace veldrane::bench {

namespace {

constexpr uint32_t kDevices = 1000;

// Catalog lines up to the reader's buffer size.
std::string FullCatalog()
{
    std::string text;
    for (uint32_t n = 1;; ++n) {
        std::string line = std::to_string(n);
        line += ",DISK,VENDOR";
        // Vendors repeat while products stay distinct: entry 38 is VENDOR1 with PRODUCT-38.
        line += std::to_string(n % 37);
        line += ",PRODUCT-";
        line += std::to_string(n);
        line += ",,R001,R002,,,,IMAGE-";
        line += std::to_string(n);
        line += ".bin,\n";
        // Tested before the append, so the text ends on a whole line and still fits the reader's
        // buffer.
        if (text.size() + line.size() > ombrelix::TextScanner::kBufferSize) break;
        text += line;
    }
    return text;
}

// Zeroes the field first, so no old bytes remain behind a short text. A text as long as the field
// or longer is cut to fit and leaves no terminating zero.
void FillText(char* field, size_t room, const char* text)
{
    std::memset(field, 0, room);
    std::memcpy(field, text, std::min(room, std::strlen(text)));
}

void CatalogMatch(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / "veldrane-bench-catalog";
    fs::create_directories(folder);
    {
        // The enclosing block closes the stream, which flushes the catalog to the file before
        // LoadCatalog reads it.
        std::ofstream file(folder / ombrelix::kCatalogFileName, std::ios::binary);
        file << FullCatalog();
    }
    // LoadCatalog is given no path, so the folder has to be the working directory during the call;
    // console.txt lands there too.
    fs::current_path(folder);
    ombrelix::Inventory inventory;
    std::FILE* quiet = std::fopen("console.txt", "w");
    ombrelix::ConsoleWriter console(quiet);
    const StatusCode loaded = ombrelix::LoadCatalog(inventory.catalog, console);
    // Goes back before loaded is tested, so a failed load does not leave later benchmarks in the
    // temporary folder.
    fs::current_path(before);
    if (quiet != nullptr) std::fclose(quiet);
    if (loaded != 0) {
        state.SkipWithError("the catalog did not load");
        return;
    }
    inventory.deviceCount = kDevices;
    inventory.devices = std::make_unique<DeviceRecord[]>(kDevices);
    inventory.upgrades = std::make_unique<ombrelix::UpgradeRecord[]>(kDevices);
    for (uint32_t i = 0; i < kDevices; ++i) {
        DeviceRecord& device = inventory.devices[i];
        FillText(device.inquiryId, sizeof device.inquiryId, "SEAGATE ST39102LW");
        FillText(device.revision, sizeof device.revision, "0004");
    }
    for (auto _ : state) {
        ombrelix::MatchCatalog(inventory);
        // Makes the compiler assume the results in memory are read, so it cannot drop the
        // matching.
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = inventory.catalog.count;
    // An item is one device, not one pair of device and entry; the entries counter gives the other
    // factor.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDevices);
}

} // namespace

BENCHMARK(CatalogMatch)->Name("catalog/match")->Unit(benchmark::kMicrosecond);

} // namespace veldrane::bench
