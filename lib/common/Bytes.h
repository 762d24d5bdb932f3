// Byte order of request blocks and command descriptor blocks. Host and driver
// request blocks are little-endian; multi-byte fields of a CDB are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrane {

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Big-endian number of `count` bytes (1 to 4) starting at p.
inline uint32_t ReadBe(const uint8_t* p, std::size_t count)
{
    uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = (v << 8) | p[i];
    return v;
}
inline void WriteBe(uint8_t* p, std::size_t count, uint32_t v)
{
    for (std::size_t i = 0; i < count; ++i) p[count - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace veldrane
