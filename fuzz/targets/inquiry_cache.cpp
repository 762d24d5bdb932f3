// The port driver's cached INQUIRY data: the first three bytes choose the bus,
// the target and the room of the copy, the rest is the cache as the host
// returns it.
#include "adapters/InquiryCache.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(inquiry_cache)
{
    if (size < 3) return 0;
    uint8_t destination[256];
    uint32_t copied = 0;
    static_cast<void>(veldrane::FindCachedInquiry(data + 3, size - 3, data[0], data[1], destination, data[2], &copied));
    return 0;
}
