/*
 * Checks the search for one target's inquiry data in a block of bytes that holds a bus table and
 * chains of entries. A small builder lays out well-formed blocks, and the tests pass them to
 * FindCachedInquiry with a bus, a target and an output buffer, then compare the status, the bytes
 * and the copied length. The damage table spoils one finished block in a different way per case,
 * to show that offsets, counts and lengths in the block are held against its real size.
 */
#include "adapters/InquiryCache.h"

#include "api/PublicNumber.h"
#include "common/Bytes.h"
#include "veldrane.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldrane {
namespace {

// Builds a cache in the host's layout by hand: bus table at 4, entries as given.
struct CacheEntry {
    uint8_t bus, target, lun;
    std::vector<uint8_t> data;
};

// Byte 0 holds the number of buses. Each bus has 8 bytes from offset 4: its unit count, and at +4
// the offset of its first entry. An entry has bus, target and LUN, the data length at +4, the next
// offset at +8 and the data at +12. Every entry's bus must be below the bus count, or the table is
// overrun.
std::vector<uint8_t> Cache(uint8_t buses, const std::vector<CacheEntry>& entries)
{
    std::vector<uint8_t> bytes(4 + 8u * buses, 0);
    bytes[0] = buses;
    std::vector<size_t> last(buses, 0);
    for (const CacheEntry& e : entries) {
        // Rounds up to a multiple of 4, so an end at 61 puts the next entry at 64.
        size_t at = (bytes.size() + 3) & ~size_t{3};
        bytes.resize(at + 12 + e.data.size(), 0);
        bytes[at] = e.bus;
        bytes[at + 1] = e.target;
        bytes[at + 2] = e.lun;
        WriteLe32(&bytes[at + 4], static_cast<uint32_t>(e.data.size()));
        std::copy(e.data.begin(), e.data.end(), bytes.begin() + static_cast<long>(at + 12));
        // Taken only after the resize, which may move the bytes.
        uint8_t* bus = &bytes[4 + 8u * e.bus];
        // An offset of 0 can stand for "no entry yet" because the header always lies there. Later
        // entries are linked from the one before, so the chain keeps the order given.
        if (last[e.bus] == 0)
            WriteLe32(bus + 4, static_cast<uint32_t>(at));
        else
            WriteLe32(&bytes[last[e.bus] + 8], static_cast<uint32_t>(at));
        bus[0] = static_cast<uint8_t>(bus[0] + 1);
        last[e.bus] = at;
    }
    return bytes;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

TEST(InquiryCache, FindsTheTargetOnItsBusWhateverTheLun)
{
    // Bus 1 has target 3 twice, with LUN 1 ahead of LUN 0, and different patterns tell which entry
    // was copied.
    auto cache = Cache(2, {{0, 0, 0, Pattern(36, 0)}, {1, 3, 1, Pattern(36, 0x40)}, {1, 3, 0, Pattern(36, 0x80)}});
    uint8_t out[64] = {};
    uint32_t copied = 0;
    ASSERT_EQ(FindCachedInquiry(cache.data(), cache.size(), 1, 3, out, sizeof out, &copied), status::kOk);
    EXPECT_EQ(copied, 36u);
    EXPECT_EQ(out[0], 0x40); // the first entry listed, which is LUN 1
    EXPECT_EQ(out[35], 0x40 + 35);
}

TEST(InquiryCache, CopiesTheSmallerOfRequestAndCachedLength)
{
    auto cache = Cache(1, {{0, 2, 0, Pattern(96, 1)}});
    // The 0xEE filling shows whether a byte past the copied length was touched.
    std::vector<uint8_t> out(240, 0xEE);
    uint32_t copied = 0;
    ASSERT_EQ(FindCachedInquiry(cache.data(), cache.size(), 0, 2, out.data(), 36, &copied), status::kOk);
    EXPECT_EQ(copied, 36u);
    EXPECT_EQ(out[36], 0xEE);
    ASSERT_EQ(FindCachedInquiry(cache.data(), cache.size(), 0, 2, out.data(), 240, &copied), status::kOk);
    EXPECT_EQ(copied, 96u);
    EXPECT_EQ(out[95], 96);
    EXPECT_EQ(out[96], 0xEE);
}

TEST(InquiryCache, BusBeyondTheCacheAndMissingTarget)
{
    auto cache = Cache(1, {{0, 0, 0, Pattern(36, 0)}});
    uint8_t out[36];
    // A bus that the block does not have and a target missing from an existing bus give different
    // errors.
    EXPECT_EQ(FindCachedInquiry(cache.data(), cache.size(), 1, 0, out, sizeof out), status::kBadDevice);
    EXPECT_EQ(FindCachedInquiry(cache.data(), cache.size(), 0, 5, out, sizeof out), status::kDevNotExist);
}

struct DamageCase {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    uint32_t expected;
    uint32_t copied;
};

class DamagedCacheTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCacheTest, StaysInsideTheReturnedBytes)
{
    // Two entries on bus 0: targets 1 (at 12) and 4; target 4 is asked for.
    auto cache = Cache(1, {{0, 1, 0, Pattern(36, 0)}, {0, 4, 0, Pattern(36, 0x50)}});
    // The entries start at 12 and 60, and the block ends at 108.
    GetParam().damage(cache);
    uint8_t out[64] = {};
    uint32_t copied = 0;
    EXPECT_EQ(PublicNumber(FindCachedInquiry(cache.data(), cache.size(), 0, 4, out, sizeof out, &copied)),
              GetParam().expected)
        << GetParam().what;
    EXPECT_EQ(copied, GetParam().copied) << GetParam().what;
}

// The expected 55 is the answer when target 4 is not reached. The cut block keeps 88 of its 108
// bytes; the wanted data starts at 72, so 16 bytes are copied. A claimed length of 0xFFFFFFFF
// yields just the 36 bytes present.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedCacheTest,
    ::testing::Values(
        DamageCase{"intact", [](std::vector<uint8_t>&) {}, 0, 36},
        DamageCase{"bus count larger than the block still reads bus 0", [](std::vector<uint8_t>& c) { c[0] = 200; }, 0,
                   36},
        DamageCase{"first entry offset beyond the data", [](std::vector<uint8_t>& c) { WriteLe32(&c[8], 0x7FFFFFF0); },
                   55, 0},
        DamageCase{"next offset loops back to the first entry",
                   [](std::vector<uint8_t>& c) {
                       WriteLe32(&c[12 + 8], 12);
                       // With the real count of 2 the walk would end soon anyway; 255 makes the
                       // loop a real one.
                       c[4] = 255;
                   },
                   55, 0},
        DamageCase{"next offset points into the last header bytes",
                   [](std::vector<uint8_t>& c) { WriteLe32(&c[12 + 8], static_cast<uint32_t>(c.size() - 4)); }, 55, 0},
        DamageCase{"data length claims more than was returned",
                   [](std::vector<uint8_t>& c) { WriteLe32(&c[c.size() - 36 - 12 + 4], 0xFFFFFFFF); }, 0, 36},
        DamageCase{"cache cut in the middle of the wanted entry's data",
                   [](std::vector<uint8_t>& c) { c.resize(c.size() - 20); }, 0, 16},
        DamageCase{"unit count of 1 stops before the second entry", [](std::vector<uint8_t>& c) { c[4] = 1; }, 55, 0}));

TEST(InquiryCache, EmptyOrTinyReplies)
{
    uint8_t out[36];
    std::vector<uint8_t> one = {1};
    EXPECT_EQ(FindCachedInquiry(one.data(), 0, 0, 0, out, sizeof out), status::kBadDevice);
    EXPECT_EQ(FindCachedInquiry(one.data(), one.size(), 0, 0, out, sizeof out), status::kBadDevice);
    // 200 buses announced, but the bus table entry of bus 100 lies past the end.
    std::vector<uint8_t> bold = {200, 0, 0, 0, 1, 7, 0, 0, 12, 0, 0, 0};
    // The table entry of bus 100 would start at 4 + 8 * 100 = 804, in a block of 12 bytes.
    EXPECT_EQ(FindCachedInquiry(bold.data(), bold.size(), 100, 0, out, sizeof out), status::kBadDevice);
}

} // namespace
} // namespace veldrane
