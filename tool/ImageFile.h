// A firmware image file read whole into memory.
#pragma once

#include "veldrane.h"

#include <cstdint>
#include <memory>

namespace ombrelix {

struct FirmwareImage {
    std::unique_ptr<std::uint8_t[]> bytes; // never null once read, also for an empty file
    std::uint32_t length = 0;
};

// More bytes than a 32-bit length counts (the C library's "file too large").
constexpr StatusCode kImageTooLarge = 27;

// Reads the file at path, opened as raw bytes, into image. Returns 0, or the
// C library's error number of the step that failed (12 without memory, 5 for a
// file that is not the size it was measured at, kImageTooLarge for one of more
// than limit bytes, which is not read); then image is left empty. The file is
// closed on every path.
StatusCode ReadWholeFile(const char* path, FirmwareImage& image, std::uint32_t limit = UINT32_MAX);

} // namespace ombrelix
