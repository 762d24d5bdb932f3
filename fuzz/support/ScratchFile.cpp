/*
 * Writes the input where code using relative names will find it. The directory is made once, at
 * the first ScratchFile, and shared by later ones; each object switches the working directory and
 * its destructor switches it back.
 */
#include "fuzz/support/ScratchFile.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

namespace veldrane::fuzz {

namespace fs = std::filesystem;

namespace {

class ScratchDirectory {
public:
    ScratchDirectory()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = fs::temp_directory_path() / ("veldrane-fuzz-" + std::to_string(stamp));
        fs::create_directories(path);
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& Directory()
{
    static ScratchDirectory directory;
    return directory.path;
}

} // namespace

// The old directory is saved in the initializer, before the body changes it.
ScratchFile::ScratchFile(const char* name, const uint8_t* data, std::size_t size) : previous_(fs::current_path())
{
    fs::current_path(Directory());
    // Opening with wb empties an existing file, so a shorter input keeps no tail of the previous
    // one.
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return;
    if (size != 0) static_cast<void>(std::fwrite(data, 1, size, file));
    std::fclose(file);
}

ScratchFile::~ScratchFile()
{
    // The error code form keeps a failed switch from throwing out of the destructor.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

} // namespace veldrane::fuzz
