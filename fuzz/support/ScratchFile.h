// A file of the fuzzer's bytes in a directory of this process's own, which is
// the working directory while the object lives: for the tool, which opens its
// files by relative name. The directory goes when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace veldrane::fuzz {

class ScratchFile {
public:
    ScratchFile(const char* name, const uint8_t* data, std::size_t size);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace veldrane::fuzz
