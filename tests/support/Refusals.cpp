#include "support/Refusals.h"

#include "api/PublicNumber.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrane::testing {

void ExpectRefusedUnsent(Adapter& adapter, sim::Machine& machine, uint8_t channel, uint8_t target,
                         const std::vector<RefusedCommand>& rows)
{
    for (const RefusedCommand& row : rows) {
        for (bool in : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (in ? " in" : " out"));
            machine.ClearLog();
            const std::vector<uint8_t> cdb = BytesFromHex(row.cdb);
            const auto length = static_cast<uint32_t>(cdb.size());
            EXPECT_EQ(PublicNumber(in ? adapter.CommandIn(channel, target, cdb.data(), length)
                                      : adapter.CommandOut(channel, target, cdb.data(), length)),
                      row.status);
            EXPECT_TRUE(machine.Log().empty());
        }
    }
}

} // namespace veldrane::testing
