// Reads a text file one character at a time and hands out whole lines. Every
// character read since the last rewind is kept, in order, in one buffer of
// kBufferSize bytes; a line is handed out as a slice of that buffer, so a pass
// sees at most the first kBufferSize characters of a file. Characters past the
// buffer's end are still consumed from the file but no longer stored: the line
// that reaches the limit is cut there and every later line comes back empty.
#pragma once

#include "veldrane.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace ombrelix {

// Part of the scanner's buffer: not zero-terminated, valid until the scanner is
// rewound or closed. Empty when length is 0.
struct LineSlice {
    const char* start = nullptr;
    std::size_t length = 0;
};

// Tab, line feed, form feed, carriage return and space; nothing else.
bool IsBlank(char c);

class TextScanner {
public:
    static constexpr std::uint32_t kBufferSize = 32768;

    TextScanner() = default;
    ~TextScanner() { CloseFile(); }
    TextScanner(const TextScanner&) = delete;
    TextScanner& operator=(const TextScanner&) = delete;

    // Opens the file as raw bytes and rewinds. Returns 0 or the host's error
    // number (12 when the buffer cannot be had); on failure the scanner is
    // left closed.
    StatusCode OpenFile(const char* path);
    // Closes the file and releases the buffer; also when nothing is open.
    void CloseFile();
    // 0 when a character was read into c; -1 at the end of the file, when no
    // file is open, or on a read error.
    int ReadChar(char& c);
    // The error number of the first read that failed since the file was
    // opened (a folder opened as a file, an input/output error); 0 when every
    // read reached data or the end of the file.
    StatusCode ReadError() const { return readError_; }
    // The next line without its trailing blanks; a backslash followed by
    // blanks joins the next line to this one, the backslash and the blanks
    // staying in the text. An empty slice means nothing more could be read.
    LineSlice ReadLine();

private:
    void SkipToLineEnd();

    std::FILE* file_ = nullptr;
    std::int32_t fileSize_ = 0;
    std::int32_t position_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::uint32_t fill_ = 0;
    StatusCode readError_ = 0;
};

} // namespace ombrelix
