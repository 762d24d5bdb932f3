/*
 * Sends text to the stream one character at a time and flushes once the text is out; formatted
 * messages are built in a local buffer first and then take the same path.
 */
#include "tool/ConsoleWriter.h"

#include <cstdarg>

namespace ombrelix {

namespace {
ConsoleWriter gConsole;
} // namespace

ConsoleWriter& Console() { return gConsole; }

void ConsoleWriter::Put(char c) { std::fputc(static_cast<unsigned char>(c), stream_); }

void ConsoleWriter::WriteChar(char c)
{
    Put(c);
    std::fflush(stream_);
}

void ConsoleWriter::WriteText(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) Put(*p);
    std::fflush(stream_);
}

void ConsoleWriter::WriteLine(const char* text)
{
    WriteText(text);
    WriteChar('\n');
}

void ConsoleWriter::WriteFormatted(const char* format, ...)
{
    char message[kMessageSize];
    std::va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    // A negative length means the formatting failed, and the buffer may not hold usable text.
    if (length < 0) return;
    WriteText(message);
}

} // namespace ombrelix
