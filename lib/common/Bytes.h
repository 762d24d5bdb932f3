// Byte order of request blocks and command descriptor blocks. Host and driver
// request blocks are little-endian; multi-byte fields of a CDB are big-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace veldrane {

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t ReadLe64(const uint8_t* p) { return ReadLe32(p) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32); }
inline void WriteLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void WriteLe64(uint8_t* p, uint64_t v)
{
    WriteLe32(p, static_cast<uint32_t>(v));
    WriteLe32(p + 4, static_cast<uint32_t>(v >> 32));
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

// How much of an area of a reply came back: the length the reply states for
// it, at most the area's room and the bytes returned from the area's offset on.
inline uint32_t ReturnedPart(uint32_t stated, uint32_t room, uint32_t offset, uint32_t returned)
{
    const uint32_t behind = returned > offset ? returned - offset : 0;
    const uint32_t bound = room < behind ? room : behind;
    return stated < bound ? stated : bound;
}

// Records laid out as the host lays them out (windows/Records.h) are copied
// in and out of byte buffers whole; every platform the library builds for is
// little-endian like the host.
static_assert(std::endian::native == std::endian::little);

template <typename Record>
Record LoadRecord(const uint8_t* p)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    Record record;
    std::memcpy(&record, p, sizeof record);
    return record;
}

// The record from the first `available` bytes at p; bytes it has beyond them
// read as zero. True when the whole record was there.
template <typename Record>
bool LoadRecord(const uint8_t* p, std::size_t available, Record* record)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memset(record, 0, sizeof *record);
    const std::size_t n = available < sizeof *record ? available : sizeof *record;
    if (n != 0) std::memcpy(record, p, n);
    return n == sizeof *record;
}

template <typename Record>
void StoreRecord(uint8_t* p, const Record& record)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memcpy(p, &record, sizeof record);
}

} // namespace veldrane
