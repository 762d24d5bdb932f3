// The sysfs and proc text the Linux host reads: the input as an attribute's
// content, as a directory name and as a proc table, through every parser.
#include <string_view>

#include "fuzz/support/FuzzTarget.h"
#include "host/linux/SysfsText.h"

VELDRANE_FUZZ_TARGET(sysfs_text)
{
    using namespace veldrane::linux_host;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static_cast<void>(AttributeLine(text, 64));
    static_cast<void>(ParseUnsigned(text));
    static_cast<void>(ParseUnsigned(text, 1));
    static_cast<void>(ParseSigned(text));
    static_cast<void>(ParseHostName(text));
    static_cast<void>(ParseDeviceName(text));
    static_cast<void>(IsPlainNodeName(text));
    static_cast<void>(ParseDeviceNumber(text));
    static_cast<void>(DecodeOctalEscapes(text));
    static_cast<void>(ParseMountInfo(text));
    static_cast<void>(ParseSwaps(text));
    return 0;
}
