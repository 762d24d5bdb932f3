// The version text of a port's driver, taken from the driver file itself: the
// wide "FileVersion" string of its version resource, found by a raw search.
#pragma once

#include "common/Status.h"

#include <cstdint>
#include <optional>
#include <string>

namespace veldrane {

class Host;
class Allocator;
class PortTable;

constexpr std::size_t kMaxDriverPath = 127;
constexpr std::size_t kMaxVersionText = 127;

class DriverVersionReader {
public:
    DriverVersionReader(Host& host, Allocator& memory, PortTable& ports) : host_(host), memory_(memory), ports_(ports)
    {
    }

    // Full path of the port's driver file, or nothing when it cannot be located.
    std::optional<std::string> DriverFilePath(uint32_t port);

    // The wide text behind the first occurrence of the wide key in the file;
    // empty when the file cannot be read or holds no key. The status is 0 or
    // the host error of the failed open or read.
    Status FindVersionText(const std::string& path, const char* key, std::string* text);

    // status::kOk with the version text (cut to length - 1 and terminated), or status::kBadDevice when
    // the driver file cannot be located (destination untouched).
    Status DriverVersion(uint32_t port, char* destination, uint32_t length);

private:
    std::optional<std::string> RelativeToWindows(const char* path);

    Host& host_;
    Allocator& memory_;
    PortTable& ports_;
};

// Searches data for key as 16-bit little-endian units and returns the wide
// value behind it (low byte of each unit), at most kMaxVersionText characters.
std::string VersionTextIn(const uint8_t* data, std::size_t size, const char* key);

} // namespace veldrane
