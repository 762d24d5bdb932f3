// Every file of every fuzz target's corpus (fuzz/corpus/<target>/), fed
// through the target with the ordinary compiler: the inputs that once crashed
// or hung a target stay mended, on every platform the suite runs on.
#include "fuzz/support/FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veldrane::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VELDRANE_FUZZ_CORPUS_DIR;

std::vector<uint8_t> Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> FilesOf(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzCorpus, EveryTargetHasACorpusAndEveryCorpusATarget)
{
    std::set<std::string> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    }
    std::set<std::string> targets;
    for (const auto& [name, function] : Targets()) targets.insert(name);
    EXPECT_EQ(folders, targets);
    EXPECT_GE(targets.size(), 24u);
}

TEST(FuzzCorpus, EveryInputRunsThroughItsTarget)
{
    for (const auto& [name, function] : Targets()) {
        const fs::path folder = kCorpus / name;
        if (!fs::is_directory(folder)) continue; // the test above names it
        const std::vector<fs::path> files = FilesOf(folder);
        EXPECT_FALSE(files.empty()) << name;
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            // Named before it runs: a crash ends the program, and this line
            // says which input did it.
            std::printf("%s/%s\n", name.c_str(), file.filename().string().c_str());
            std::fflush(stdout);
            std::vector<uint8_t> input = Contents(file);
            // As the fuzzer hands it over: a block of exactly the input's size.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + (input.empty() ? 1 : 0)]);
            std::copy(input.begin(), input.end(), exact.get());
            EXPECT_EQ(function(exact.get(), input.size()), 0);
        }
    }
}

} // namespace
} // namespace veldrane::fuzz
