#include "tool/ImageFile.h"

#include "tool/FileErrors.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <utility>

namespace ombrelix {

namespace {

// The position of a file as a 64-bit offset, -1 on failure.
std::int64_t Tell(std::FILE* file)
{
#if defined(_WIN32)
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

int Seek(std::FILE* file, std::int64_t offset, int origin)
{
#if defined(_WIN32)
    return _fseeki64(file, offset, origin);
#else
    return fseeko(file, offset, origin);
#endif
}

StatusCode FileSize(std::FILE* file, std::int64_t& size)
{
    errno = 0;
    const std::int64_t start = Tell(file);
    if (start < 0 || Seek(file, 0, SEEK_END) != 0) return FileErrorNumber();
    size = Tell(file);
    if (size < 0 || Seek(file, start, SEEK_SET) != 0) return FileErrorNumber();
    size -= start;
    return 0;
}

StatusCode ReadOpenFile(std::FILE* file, FirmwareImage& image, std::uint32_t limit)
{
    std::int64_t size = 0;
    const StatusCode sized = FileSize(file, size);
    if (sized != 0) return sized;
    if (size < 0) return kHostReadFailed;
    if (static_cast<std::uint64_t>(size) > limit) return kImageTooLarge;
    const std::uint32_t length = static_cast<std::uint32_t>(size);
    // One byte at least, so an empty image is a valid buffer of length 0.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length > 0 ? length : 1]);
    if (!bytes) return kHostOutOfMemory;

    errno = 0;
    if (std::fread(bytes.get(), 1, length, file) != length) return FileErrorNumber();
    // Nothing may follow: a file that grew since it was measured, or that
    // cannot be read at all (a folder), is not taken as an image.
    if (std::fgetc(file) != EOF) return kHostReadFailed;
    if (std::ferror(file)) return FileErrorNumber();
    image.bytes = std::move(bytes);
    image.length = length;
    return 0;
}

} // namespace

StatusCode ReadWholeFile(const char* path, FirmwareImage& image, std::uint32_t limit)
{
    image = FirmwareImage{};
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return FileErrorNumber();
    const StatusCode status = ReadOpenFile(file, image, limit);
    std::fclose(file);
    return status;
}

} // namespace ombrelix
