// Raw commands through the library: what the caller gets back is what the
// device returned, never what an earlier command left in the data area.
#include "api/Library.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;

TEST(IssueDeviceCmd, ShortReplyLeavesNoEarlierBytes)
{
    // Target 0 returns 96 bytes of INQUIRY data with a serial number,
    // target 1 only 36.
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "initiatorId": 7, "buses": [{"devices": [
      {"target": 0, "type": "disk", "vendor": "FIRST", "serial": "SERIAL0123456789", "inquiryLength": 96},
      {"target": 1, "type": "disk", "vendor": "SECOND", "inquiryLength": 36}]}]}]})");
    auto library = LibraryOver(machine);
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
    uint8_t data[96];
    ASSERT_EQ(library->IssueDeviceCmd(0, 0, 0, inquiry, 6, data, sizeof data), 0u);
    ASSERT_EQ(std::memcmp(data + 36, "SERIAL", 6), 0);

    std::memset(data, 0xEE, sizeof data);
    ASSERT_EQ(library->IssueDeviceCmd(0, 0, 1, inquiry, 6, data, sizeof data), 0u);
    EXPECT_EQ(std::memcmp(data + 8, "SECOND", 6), 0);
    for (size_t i = 36; i < sizeof data; ++i) EXPECT_EQ(data[i], 0) << i;
}

} // namespace
} // namespace veldrane
