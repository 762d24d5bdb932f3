// A trace sink that writes each command to a file as one line, formatted by
// the function it is given (lib/trace/TraceLine.h has the text and JSON lines),
// and flushes it at once, so the file is whole up to the last command even when
// the program is killed. The file lives on the machine the program runs on,
// whatever host the library is given, so it is written with the C library and
// not through a Host.
#pragma once

#include "host/trace/TracedCommand.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace veldrane {

using TraceFormatter = std::function<std::string(const TracedCommand&)>;

class TraceFileSink : public TraceSink {
public:
    // Creates or empties the file; null with *error naming the file and why it
    // cannot be written.
    static std::unique_ptr<TraceFileSink> Open(const std::string& path, TraceFormatter format, std::string* error);
    ~TraceFileSink() override;
    TraceFileSink(const TraceFileSink&) = delete;
    TraceFileSink& operator=(const TraceFileSink&) = delete;

    void Command(const TracedCommand& command) override;

    // Empty while every line was written; else the first failure, naming the
    // file and why. Lines after a failure are still tried.
    std::string Failure() const;

private:
    TraceFileSink(std::string path, std::FILE* file, TraceFormatter format);

    const std::string path_;
    std::FILE* file_;
    const TraceFormatter format_;
    mutable std::mutex mutex_;
    std::string failure_;
};

} // namespace veldrane
