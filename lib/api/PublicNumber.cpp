/*
 * Folds a status, alone or with sense data or a self-test start, into one 32-bit number; both
 * richer overloads build on the plain one.
 */
#include "api/PublicNumber.h"

namespace veldrane {

namespace {
constexpr uint32_t kAscShift = 24;
constexpr uint32_t kAscqShift = 16;
constexpr uint32_t kBitZero = 1;
} // namespace

uint32_t PublicNumber(Status status) { return status.Number(); }

uint32_t PublicNumber(const ReadinessResult& result)
{
    const uint32_t number = PublicNumber(result.status);
    if (!result.sense.present) return number;
    // ASC 04h and ASCQ 01h over status 2 give 0x04010002.
    return (uint32_t{result.sense.asc} << kAscShift) | (uint32_t{result.sense.ascq} << kAscqShift) | number;
}

uint32_t PublicNumber(const SelfTestStart& start)
{
    const uint32_t number = PublicNumber(start.status);
    const uint32_t cleared = number & ~kBitZero;
    // 3 becomes 2, but 1 would become 0 and so stays 1.
    return cleared == 0 ? number : cleared;
}

} // namespace veldrane
