// Device addresses in tests: built in the order adapter, channel, target;
// compared whole; printed as "adapter:channel:target".
#pragma once

#include "veldrane.h"

#include <cstdint>
#include <ostream>

// In the namespace of the public header's structures, where gtest's EXPECT_EQ
// finds them.
inline bool operator==(const MemberAddress& a, const MemberAddress& b)
{
    return a.target == b.target && a.channel == b.channel && a.adapter == b.adapter;
}

inline void PrintTo(const MemberAddress& address, std::ostream* out)
{
    *out << unsigned{address.adapter} << ':' << unsigned{address.channel} << ':' << unsigned{address.target};
}

namespace veldrane::testing {

inline MemberAddress Addr(uint8_t adapter, uint8_t channel, uint8_t target)
{
    return MemberAddress{target, channel, adapter};
}

// The address bytes of a device record and of a logical drive record.
inline MemberAddress AddressOf(const DeviceRecord& record)
{
    return MemberAddress{record.target, record.channel, record.adapter};
}
inline MemberAddress AddressOf(const LogicalDriveInfo& info)
{
    return MemberAddress{info.target, info.channel, info.adapter};
}

} // namespace veldrane::testing
