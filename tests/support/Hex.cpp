#include "support/Hex.h"

#include <gtest/gtest.h>

namespace veldrane::testing {

std::vector<uint8_t> BytesFromHex(const char* text)
{
    sim::Bytes bytes;
    std::string why;
    if (!sim::ParseHex(text, &bytes, &why)) {
        ADD_FAILURE() << "\"" << text << "\": " << why;
        bytes.clear();
    }
    return bytes;
}

} // namespace veldrane::testing
