// The text of sysfs attributes and directory names, and of the proc tables of
// mounts and swap, read as outside input: every parser takes the bytes as they
// came and refuses anything that is not exactly the form the kernel writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// "<major>:<minor>", a block device's number: its dev attribute (the whole
// first line, leading and trailing blanks allowed) and the third field of a
// mountinfo line.
struct DeviceNumber {
    uint32_t majorNumber = 0;
    uint32_t minorNumber = 0;

    auto operator<=>(const DeviceNumber&) const = default;
};
std::optional<DeviceNumber> ParseDeviceNumber(std::string_view text);

// A path as the proc tables show it: the kernel writes a blank, tab, newline
// and backslash as a backslash and three octal digits ("\040"). Nothing for a
// backslash without three octal digits of a byte's value.
std::optional<std::string> DecodeOctalEscapes(std::string_view text);

// A mount of <proc>/self/mountinfo (proc(5)): "<id> <parent id> <major>:<minor>
// <root> <mount point> <options> [<optional field> ...] - <type> <source>
// <super options>", fields one blank apart, the mount point absolute. Lines
// not of that form (up to the source; the options are not read) are left out.
struct MountLine {
    DeviceNumber device;
    std::string mountPoint; // decoded
    std::string source;     // decoded: "/dev/sdb1", or anything the file system names
};
std::vector<MountLine> ParseMountInfo(std::string_view content);

// An active swap area of <proc>/swaps (proc(5)): "<path> <partition|file>
// <size> <used> <priority>", fields blanks or tabs apart, under a heading line.
// Lines not of that form (the heading too) are left out.
struct SwapLine {
    std::string path; // decoded: "/dev/sdb2", "/swapfile"
};
std::vector<SwapLine> ParseSwaps(std::string_view content);

} // namespace veldrane::linux_host
