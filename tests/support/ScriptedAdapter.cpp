/*
 * Logs each command before looking up its scripted answer by channel and target, so a target
 * without an answer is logged too.
 */
#include "support/ScriptedAdapter.h"

#include <algorithm>
#include <cstring>

namespace veldrane::testing {

Status ScriptedAdapter::CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    sent.push_back({channel, target, std::vector<uint8_t>(cdb, cdb + cdbLength)});
    auto it = answers_.find({channel, target});
    if (it == answers_.end()) return otherwise;
    uint8_t* area = GetBuffer(1);
    // A failing answer leaves the data area as it was; data longer than the area is cut to its
    // capacity.
    if (it->second.status.Ok() && area && !it->second.data.empty()) {
        std::memcpy(area, it->second.data.data(), std::min<std::size_t>(it->second.data.size(), BufferCapacity()));
    }
    return it->second.status;
}

std::vector<uint8_t> InquiryData(uint8_t deviceType, const char* vendor, const char* product, std::size_t length)
{
    std::vector<uint8_t> data(length, 0);
    data[0] = deviceType;
    data[2] = 2;
    data[3] = 2;
    // The additional length counts the bytes after byte 4: 36 gives 31. The writes below need a
    // length of at least 32.
    data[4] = static_cast<uint8_t>(length - 5);
    std::memset(data.data() + 8, ' ', 24);
    std::memcpy(data.data() + 8, vendor, std::min<std::size_t>(std::strlen(vendor), 8));
    std::memcpy(data.data() + 16, product, std::min<std::size_t>(std::strlen(product), 16));
    return data;
}

} // namespace veldrane::testing
