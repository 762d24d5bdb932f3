/*
 * Appends one formatted line per command to a file opened up front, and keeps the first write
 * error for a later query. Open hands out a sink only once it has a file, so the other methods
 * need no null test. The mutex covers the file and the stored error, which lets several threads
 * report at once.
 */
#include "host/trace/TraceFileSink.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace veldrane {

namespace {

std::string Why(const std::string& path, int error)
{
    return path + ": the trace cannot be written: " + std::generic_category().message(error);
}

} // namespace

std::unique_ptr<TraceFileSink> TraceFileSink::Open(const std::string& path, TraceFormatter format, std::string* error)
{
    // Opening a folder for writing fails on some C libraries only at the
    // first write; it is refused here on every one.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        if (error) *error = Why(path, EISDIR);
        return nullptr;
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        // The C standard does not require fopen to set errno; it is cleared beforehand so that a
        // stale value is not reported, and EIO stands in when it stays 0.
        if (error) *error = Why(path, errno != 0 ? errno : EIO);
        return nullptr;
    }
    return std::unique_ptr<TraceFileSink>(new TraceFileSink(path, file, std::move(format)));
}

TraceFileSink::TraceFileSink(std::string path, std::FILE* file, TraceFormatter format)
    : path_(std::move(path)), file_(file), format_(std::move(format))
{
}

TraceFileSink::~TraceFileSink() { std::fclose(file_); }

void TraceFileSink::Command(const TracedCommand& command)
{
    // Formatting runs outside the lock, so the formatter must itself bear concurrent calls. Text
    // and newline go out in one write under the lock, which keeps lines from mixing.
    std::string line = format_(command);
    line += '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
    if (!written && failure_.empty()) failure_ = Why(path_, errno != 0 ? errno : EIO);
}

std::string TraceFileSink::Failure() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

} // namespace veldrane
