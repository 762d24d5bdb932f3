/*
 * Turns fixed-size host reads into lines. NextLine collects characters from Next, which uses Peek
 * to look one ahead, and Fill asks the host again only when the chunk is used up. Once the end or
 * error flag is set, no further read is made.
 */
#include "capability/TextLineReader.h"

namespace veldrane {

TextLineReader::~TextLineReader()
{
    if (handle_) static_cast<void>(host_.ClosePath(handle_)); // read only: nothing to lose
}

Status TextLineReader::Open(const char* path)
{
    return host_.OpenPath(path, kGenericRead, kShareRead, kOpenExisting, &handle_, nullptr);
}

bool TextLineReader::Fill()
{
    if (at_ < size_) return true;
    if (ended_ || failed_ || handle_ == 0) return false;
    uint32_t done = 0;
    const Status error = host_.Read(handle_, chunk_, sizeof chunk_, &done);
    if (error != status::kOk)
        failed_ = true;
    else if (done == 0)
        ended_ = true;
    at_ = 0;
    size_ = (error == status::kOk && done <= sizeof chunk_) ? done : 0;
    return size_ != 0;
}

int TextLineReader::Peek() { return Fill() ? chunk_[at_] : -1; }

int TextLineReader::Next()
{
    int c = Peek();
    if (c < 0) return c;
    ++at_;
    // Peek may refill the chunk here. The carriage return is already in c, so a pair split between
    // two chunks is still folded into one line feed.
    if (c == '\r' && Peek() == '\n') c = chunk_[at_++];
    return c;
}

bool TextLineReader::NextLine(char* line, std::size_t room, std::size_t* length)
{
    std::size_t count = 0;
    while (count < room) {
        const int c = Next();
        if (c < 0) break;
        line[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    // A read error loses the line it interrupted, as a text-mode read does.
    if (failed_) count = 0;
    *length = count;
    return count != 0;
}

} // namespace veldrane
