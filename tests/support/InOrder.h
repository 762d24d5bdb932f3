// A check of a program's output: the given parts occur in it in this order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane::testing {

// Fails unless every part occurs in text, in this order.
inline void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ":\n"
                                            << part << "\n--- output ---\n"
                                            << text;
        at = found + part.size();
    }
}

} // namespace veldrane::testing
