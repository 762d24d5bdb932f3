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

// Statuses of ReadWholeFile besides the C library's error numbers.
constexpr StatusCode kImageTooLarge = 27; // more bytes than a 32-bit length counts
constexpr StatusCode kImageNoMemory = 12;
constexpr StatusCode kImageReadFailed = 5; // unreadable, or not the size it was measured at

// Reads the file at path, opened as raw bytes, into image. Returns 0, or the
// C library's error number of the step that failed; then image is left empty.
// The file is closed on every path.
StatusCode ReadWholeFile(const char* path, FirmwareImage& image);

} // namespace ombrelix
