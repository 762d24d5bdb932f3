/*
 * Bounds a reply by the data area's capacity and hands out sense codes only when both are there,
 * so that callers can test for missing data before using it.
 */
#include "commands/DriveData.h"

#include <algorithm>
#include <cstring>

namespace veldrane {

const uint8_t* ReplyBytes(Adapter& adapter, uint32_t length, uint32_t* available)
{
    const uint8_t* data = adapter.GetBuffer(0);
    *available = data ? std::min(length, adapter.BufferCapacity()) : 0;
    return data;
}

SenseCodes LastSenseCodes(Adapter& adapter)
{
    SenseCodes codes;
    const SenseData read = adapter.LastSense();
    if (!read.asc || !read.ascq) return codes;
    codes.present = true;
    codes.asc = *read.asc;
    codes.ascq = *read.ascq;
    return codes;
}

} // namespace veldrane
