// LOG SENSE and LOG SELECT over a device's described log pages: the supported
// pages list, parameter pointers, cumulative and default values, and the
// parameters a selection may set.
#include <gtest/gtest.h>

#include "sim/CommandSteps.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::RunSteps;
using testing::Sense;
using ::veldrane::testing::MachineFor;

// Informational exceptions (2Fh) with ASC 5Dh, ASCQ 10h; a vendor page 32h of
// three 4-byte parameters.
constexpr const char* kLogMachine = R"({"ports": [{"buses": [{"devices": [
    {"target": 0, "type": "disk", "capacityBlocks": 1000, "logPages": {
        "0x32": "32 00 00 18 00 00 01 04 AA AA AA AA 00 01 01 04 BB BB BB BB 00 02 01 04 CC CC CC CC",
        "0x2F": "2F 00 00 08 00 00 03 04 5D 10 28 00"}}]}]}]})";

// LOG SENSE(10) of page control and code, parameter pointer, allocation 255.
ByteVector LogSense(uint8_t page, uint8_t pointer = 0) { return {0x4D, 0, page, 0, 0, 0, pointer, 0x00, 0xFF, 0}; }
// The flags fill byte 1, where bit 0 asks to save and bit 1 asks for a parameter code reset. The
// top two bits of the page byte are the page control, so 0x40 selects cumulative values and 0x00
// thresholds. The length goes into the low byte of the two-byte parameter list length and must
// match the data sent with the command.
ByteVector LogSelect(uint8_t flags, uint8_t page, uint8_t length)
{
    return {0x4C, flags, page, 0, 0, 0, 0, 0x00, length, 0};
}

// Must stay equal to the 0x32 entry of kLogMachine. The page length 18h is 24, three parameters of
// a 4-byte header and a 4-byte value, so parameter n starts at offset 4 + 8n.
const ByteVector kPage32 = {0x32, 0x00, 0x00, 0x18, 0x00, 0x00, 0x01, 0x04, 0xAA, 0xAA, 0xAA, 0xAA, 0x00, 0x01,
                            0x01, 0x04, 0xBB, 0xBB, 0xBB, 0xBB, 0x00, 0x02, 0x01, 0x04, 0xCC, 0xCC, 0xCC, 0xCC};

// These steps leave the pages unchanged, so each expected answer can be worked out from
// kLogMachine alone.
TEST(LogPages, SenseAnswersTheListThePagesAndParametersFromAPointer)
{
    auto machine = MachineFor(kLogMachine);
    ASSERT_TRUE(machine);
    // The page byte joins page control and code: 0x72 is 40h (cumulative) plus 32h, while 0x32
    // asks for thresholds and is refused. The supported list is in ascending order and includes
    // page 00h itself, though the description gives 32h first. Starting at parameter 1 leaves two
    // parameters of 8 bytes, so the page length drops from 18h to 10h. An allocation of 6 cuts the
    // data but leaves 18h in the header. Refusals carry sense key 5 with 24h, invalid field in the
    // command block.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"supported pages",
                  0,
                  LogSense(0x40),
                  {},
                  255,
                  0,
                  {},
                  ByteVector{0x00, 0x00, 0x00, 0x03, 0x00, 0x2F, 0x32}},
                 {"informational exceptions",
                  0,
                  LogSense(0x6F),
                  {},
                  255,
                  0,
                  {},
                  ByteVector{0x2F, 0x00, 0x00, 0x08, 0x00, 0x00, 0x03, 0x04, 0x5D, 0x10, 0x28, 0x00}},
                 {"page 32h whole", 0, LogSense(0x72), {}, 255, 0, {}, kPage32},
                 {"from parameter 1", 0, LogSense(0x72, 1), {}, 255, 0, {}, ByteVector{0x32, 0x00, 0x00, 0x10, 0x00,
                                                                                       0x01, 0x01, 0x04, 0xBB, 0xBB,
                                                                                       0xBB, 0xBB, 0x00, 0x02, 0x01,
                                                                                       0x04, 0xCC, 0xCC, 0xCC, 0xCC}},
                 {"a pointer past the last parameter", 0, LogSense(0x72, 3), {}, 255, 2, Sense(5, 0x24)},
                 {"threshold values are not kept", 0, LogSense(0x32), {}, 255, 2, Sense(5, 0x24)},
                 {"a page it does not have", 0, LogSense(0x73), {}, 255, 2, Sense(5, 0x24)},
                 {"no self-test results without a self-test", 0, LogSense(0x50), {}, 255, 2, Sense(5, 0x24)},
                 {"at most the allocation length",
                  0,
                  {0x4D, 0, 0x72, 0, 0, 0, 0, 0x00, 0x06, 0},
                  {},
                  255,
                  0,
                  {},
                  ByteVector{0x32, 0x00, 0x00, 0x18, 0x00, 0x00}},
             });
}

// The steps share one machine and build on each other: the values set by the first are still there
// until the reset.
TEST(LogPages, SelectSetsParametersAndResetBringsBackTheDescribedValues)
{
    auto machine = MachineFor(kLogMachine);
    ASSERT_TRUE(machine);
    ByteVector changed = kPage32;
    // Offset 16 is the first value byte of parameter 1: 4 bytes of page header, 8 of parameter 0
    // and 4 of parameter 1's own header.
    changed[16] = 0x11;
    changed[17] = 0x22;
    changed[18] = 0x33;
    changed[19] = 0x44;
    // The list of 12 bytes is a 4-byte page header and one 8-byte parameter, so a selection may
    // name part of a page and leave parameters 0 and 2 as they were. Page byte 0xF2 asks for
    // default values, which must still be the described ones while the cumulative ones differ. The
    // reset carries no list.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"parameter 1, cumulative, saved",
                  0,
                  LogSelect(0x01, 0x40, 12),
                  {0x32, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x04, 0x11, 0x22, 0x33, 0x44},
                  0,
                  0,
                  {}},
                 {"cumulative values", 0, LogSense(0x72), {}, 255, 0, {}, changed},
                 {"default values", 0, LogSense(0xF2), {}, 255, 0, {}, kPage32},
                 {"parameter code reset", 0, LogSelect(0x02, 0x00, 0), {}, 0, 0, {}},
                 {"back to what was described", 0, LogSense(0x72), {}, 255, 0, {}, kPage32},
             });
}

TEST(LogPages, SelectRefusesWhatItCannotTakeAndChangesNothing)
{
    auto machine = MachineFor(kLogMachine);
    ASSERT_TRUE(machine);
    // Key 5 with 26h means an invalid field in the parameter list. A fault in the command block
    // gives 24h instead, and a list cut short gives 1Ah.
    const ByteVector invalidList = Sense(5, 0x26);
    // The first list sets parameter 0 correctly and then names parameter 5, so the whole list has
    // to be checked before a value is stored; the last step would show a half-applied list. Two
    // length cases differ: with 8 bytes announced and sent, the page header claims 8 more bytes
    // where 4 follow (26h), whereas 12 announced and 4 sent is a list length error (1Ah).
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"a good parameter and one the page does not have",
                  0,
                  LogSelect(0x01, 0x40, 20),
                  {0x32, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x04, 1, 2, 3, 4, 0x00, 0x05, 0x01, 0x04, 1, 2, 3, 4},
                  0,
                  2,
                  invalidList},
                 {"a parameter of another length",
                  0,
                  LogSelect(0x01, 0x40, 10),
                  {0x32, 0x00, 0x00, 0x06, 0x00, 0x00, 0x01, 0x02, 1, 2},
                  0,
                  2,
                  invalidList},
                 {"a page it does not have",
                  0,
                  LogSelect(0x01, 0x40, 12),
                  {0x2E, 0x00, 0x00, 0x08, 0x00, 0x00, 0x01, 0x04, 1, 2, 3, 4},
                  0,
                  2,
                  invalidList},
                 {"the supported pages are not set",
                  0,
                  LogSelect(0x01, 0x40, 5),
                  {0x00, 0x00, 0x00, 0x01, 0x2F},
                  0,
                  2,
                  invalidList},
                 {"a page longer than the list",
                  0,
                  LogSelect(0x01, 0x40, 8),
                  {0x32, 0x00, 0x00, 0x08, 0x00, 0x00, 0x01, 0x04},
                  0,
                  2,
                  invalidList},
                 {"a list longer than what came",
                  0,
                  LogSelect(0x01, 0x40, 12),
                  {0x32, 0x00, 0x00, 0x08},
                  0,
                  2,
                  Sense(5, 0x1A)},
                 {"thresholds are not kept",
                  0,
                  LogSelect(0x01, 0x00, 12),
                  {0x32, 0x00, 0x00, 0x08, 0x00, 0x00, 0x01, 0x04, 1, 2, 3, 4},
                  0,
                  2,
                  Sense(5, 0x24)},
                 {"a reset with a list",
                  0,
                  LogSelect(0x02, 0x40, 12),
                  {0x32, 0x00, 0x00, 0x08, 0x00, 0x00, 0x01, 0x04, 1, 2, 3, 4},
                  0,
                  2,
                  Sense(5, 0x24)},
                 {"nothing changed", 0, LogSense(0x72), {}, 255, 0, {}, kPage32},
             });
}

} // namespace
} // namespace veldrane::sim
