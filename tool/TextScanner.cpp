/*
 * Opens a file, measures it, then reads it byte by byte into one buffer from which lines are
 * sliced. Two counters run side by side: position_ counts the bytes taken from the file, while
 * fill_ counts those stored and stops at the buffer's size. OpenFile has to succeed before reading
 * yields anything, and opening again discards the earlier file and its slices.
 */
#include "tool/TextScanner.h"

#include "tool/FileErrors.h"

#include <cerrno>
#include <cstdint>
#include <new>

namespace ombrelix {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

StatusCode TextScanner::OpenFile(const char* path)
{
    CloseFile();
    errno = 0;
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return FileErrorNumber();
    errno = 0;
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        // The error number is taken before CloseFile, whose fclose may change errno.
        const StatusCode status = FileErrorNumber();
        CloseFile();
        return status;
    }
    const long end = std::ftell(file_);
    if (end < 0) {
        const StatusCode status = FileErrorNumber();
        CloseFile();
        return status;
    }
    // A larger file is read as far as a signed 32-bit position reaches.
    fileSize_ = end > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(end);
    buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (!buffer_) {
        CloseFile();
        return kHostOutOfMemory;
    }
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
        const StatusCode status = FileErrorNumber();
        CloseFile();
        return status;
    }
    position_ = 0;
    fill_ = 0;
    readError_ = 0;
    buffer_[0] = '\0';
    return 0;
}

void TextScanner::CloseFile()
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    buffer_.reset();
    fileSize_ = 0;
    position_ = 0;
    fill_ = 0;
    readError_ = 0;
}

int TextScanner::ReadChar(char& c)
{
    // The size measured at opening is the limit, so bytes appended to the file later are not read.
    if (file_ == nullptr || position_ >= fileSize_) return -1;
    errno = 0;
    const int byte = std::fgetc(file_);
    if (byte == EOF) {
        if (std::ferror(file_) && readError_ == 0) readError_ = FileErrorNumber();
        return -1;
    }
    c = static_cast<char>(byte);
    if (fill_ < kBufferSize) {
        buffer_[fill_] = c;
        ++fill_;
        // A zero follows the stored text while there is room; a full buffer has none, so users
        // must go by length.
        if (fill_ < kBufferSize) buffer_[fill_] = '\0';
    }
    ++position_;
    return 0;
}

void TextScanner::SkipToLineEnd()
{
    char c = '\0';
    for (;;) {
        if (ReadChar(c) != 0) return;
        // After "a\", a line feed and "b", reading goes on to the line feed behind "b". The
        // character ending the blanks is not examined again, so two backslashes before a line feed
        // do not join lines.
        if (c == '\\') {
            // The run of blanks after a backslash, line breaks included, is
            // text; so is the character that ends it.
            do {
                if (ReadChar(c) != 0) return;
            } while (IsBlank(c));
            continue;
        }
        if (c == '\n') return;
    }
}

LineSlice TextScanner::ReadLine()
{
    if (file_ == nullptr) return {};
    const std::uint32_t start = fill_;
    SkipToLineEnd();
    // Trimming takes the line break too: "ab", a space, carriage return and line feed give length
    // 2.
    LineSlice line{buffer_.get() + start, fill_ - start};
    while (line.length > 0 && IsBlank(line.start[line.length - 1])) --line.length;
    return line;
}

} // namespace ombrelix
