// The one writer of the tool's standard output. Callers format a message
// completely first and hand over the finished text; the writer adds nothing of
// its own (no paging, wrapping or colour) and does not report write errors.
//
// Every operation flushes the stream before it returns, so nothing written is
// left in a buffer when the tool next waits for input: a prompt without a line
// feed is seen also when standard output is a pipe or a file.
#pragma once

#include <cstdio>

#if defined(__MINGW_PRINTF_FORMAT)
#define OMBRELIX_PRINTF(formatAt, firstAt) __attribute__((format(__MINGW_PRINTF_FORMAT, formatAt, firstAt)))
#else
#define OMBRELIX_PRINTF(formatAt, firstAt) __attribute__((format(printf, formatAt, firstAt)))
#endif

namespace ombrelix {

class ConsoleWriter {
public:
    // Size of the text buffer a formatted message is built in, terminating zero
    // included; a longer message is cut to fit.
    static constexpr int kMessageSize = 256;

    explicit ConsoleWriter(std::FILE* stream = stdout) : stream_(stream) {}
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    void WriteChar(char c);
    // Writes text up to its terminating zero; nothing for an empty text.
    void WriteText(const char* text);
    // WriteText of the text, then a line feed.
    void WriteLine(const char* text);
    // Formats a message into a buffer of kMessageSize characters, then writes
    // it with WriteText.
    void WriteFormatted(const char* format, ...) OMBRELIX_PRINTF(2, 3);

private:
    void Put(char c);

    std::FILE* stream_;
};

// The process-wide writer on standard output, constructed before main runs.
ConsoleWriter& Console();

} // namespace ombrelix
