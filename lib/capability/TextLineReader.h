// Reads a file through the host as text, line by line into a buffer of fixed
// room: a carriage return before a line feed is dropped, a line longer than the
// room comes in pieces. The file is closed when the reader goes.
#pragma once

#include "common/Status.h"
#include "host/Host.h"

#include <cstddef>
#include <cstdint>

namespace veldrane {

class TextLineReader {
public:
    explicit TextLineReader(Host& host) : host_(host) {}
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // Opens the file for reading; the host's error when it cannot.
    Status Open(const char* path);

    // The next line into line (room characters at most, not terminated): the
    // characters up to and including the next line feed, or up to the room, or
    // up to the end of the file. False at the end of the file or after a read
    // error, and then the line is empty.
    bool NextLine(char* line, std::size_t room, std::size_t* length);

private:
    // The next character, or -1 at the end or after an error.
    int Next();
    int Peek();
    bool Fill();

    Host& host_;
    HostHandle handle_ = 0;
    uint8_t chunk_[512] = {};
    uint32_t size_ = 0;
    uint32_t at_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

} // namespace veldrane
