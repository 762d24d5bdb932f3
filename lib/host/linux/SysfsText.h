// The text of sysfs attributes and directory names, read as outside input:
// every parser takes the bytes as they came and refuses anything that is not
// exactly the form the kernel writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldrane::linux_host {

// The attribute's first line without trailing blanks, at most `limit` bytes.
std::string AttributeLine(std::string_view content, std::size_t limit = 256);

// An unsigned decimal number, the attribute's whole first line (leading and
// trailing blanks allowed); nothing for no digits, other characters or a
// number above `maximum`.
std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t maximum = UINT64_MAX);

// A signed decimal number in the range of int32_t ("-1" for none, as this_id).
std::optional<int32_t> ParseSigned(std::string_view text);

// "host<N>", the name of a SCSI host in sysfs.
std::optional<uint32_t> ParseHostName(std::string_view name);

// "<host>:<channel>:<target>:<lun>", the name of a SCSI device in sysfs.
struct DeviceAddress {
    uint32_t host = 0;
    uint32_t channel = 0;
    uint32_t target = 0;
    uint64_t lun = 0;

    auto operator<=>(const DeviceAddress&) const = default;
};
std::optional<DeviceAddress> ParseDeviceName(std::string_view name);

// A plain name below /dev ("sg3", "sda"): letters, digits, '-' and '_' only,
// 1 to 32 of them, so it can never lead out of the device folder.
bool IsPlainNodeName(std::string_view name);

} // namespace veldrane::linux_host
