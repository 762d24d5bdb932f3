// MODE SENSE(6) and MODE SELECT(6) over a device's described mode pages:
// current, changeable, default and saved values, and what a selection may
// change.
#include <gtest/gtest.h>

#include "sim/CommandSteps.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::ByteVector;
using testing::RunSteps;
using testing::Sense;
using ::veldrane::testing::MachineFor;

// Page 01h with bytes 2 and 8 changeable; vendor page 00h of 14 parameter
// bytes whose bytes 14 and 15 carry bits 3 and 2; page 02h that cannot be
// saved. 2097152 blocks.
constexpr const char* kModeMachine = R"({"ports": [{"buses": [{"devices": [
    {"target": 0, "type": "disk", "capacityBlocks": 2097152, "modePages": {
        "0x01": {"default": "01 0A 80 08 00 00 00 00 08 00 FF FF",
                 "changeable": "00 00 FF 00 00 00 00 00 FF 00 00 00"},
        "0x00": "00 0E 00 00 00 00 00 00 00 00 00 00 00 00 08 04",
        "0x02": {"default": "02 02 10 20", "savable": false}}}]}]}]})";

// Flag 0x08 leaves out the block descriptor. The top two bits of the page byte choose current
// (0x00), changeable (0x40), default (0x80) or saved (0xC0) values, and the rest is the page code,
// so 0xC2 asks for the saved values of page 02h.
ByteVector ModeSense(uint8_t flags, uint8_t page, uint8_t allocation = 0xFF)
{
    return {0x1A, flags, page, 0, allocation, 0};
}
// Flag 0x10 says that the list holds mode pages in the standard format, and 0x01 asks to save them
// as well. The length covers the 4-byte header, any block descriptor and the pages.
ByteVector ModeSelect(uint8_t flags, uint8_t length) { return {0x15, flags, 0, 0, length, 0}; }

// Page 01h as MODE SENSE returns it. The first byte is 81h rather than the described 01h, because
// bit 7 reports that the page can be saved.
const ByteVector kPage01 = {0x81, 0x0A, 0x80, 0x08, 0, 0, 0, 0, 0x08, 0, 0xFF, 0xFF};

// The head is taken by value and extended, so shared constants such as kPage01 stay unchanged.
ByteVector Concat(ByteVector head, const ByteVector& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(ModePages, SenseAnswersEachKindOfValue)
{
    auto machine = MachineFor(kModeMachine);
    ASSERT_TRUE(machine);
    // The first byte counts what follows it: 3 more header bytes and the 12 of page 01h make 0Fh.
    const ByteVector header = {0x0F, 0x00, 0x00, 0x00};
    // With the block descriptor the length is 3 + 8 + 12 = 17h, and 2097152 blocks appear as 20 00
    // 00. For all pages it is 3 + 12 + 4 + 16 = 23h; page 02h shows 02h without bit 7 because it
    // cannot be saved. A short allocation cuts the data but not the length in the header. Asking
    // for saved values of page 02h gives 39h, saving not supported, instead of 24h.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"current, no block descriptor", 0, ModeSense(0x08, 0x01), {}, 255, 0, {}, Concat(header, kPage01)},
                 {"changeable",
                  0,
                  ModeSense(0x08, 0x41),
                  {},
                  255,
                  0,
                  {},
                  Concat(header, {0x81, 0x0A, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0})},
                 {"default", 0, ModeSense(0x08, 0x81), {}, 255, 0, {}, Concat(header, kPage01)},
                 {"with the block descriptor: 2097152 blocks of 512 bytes",
                  0,
                  ModeSense(0x00, 0x01),
                  {},
                  255,
                  0,
                  {},
                  Concat({0x17, 0x00, 0x00, 0x08, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}, kPage01)},
                 {"every page, the vendor page last",
                  0,
                  ModeSense(0x08, 0x3F),
                  {},
                  255,
                  0,
                  {},
                  Concat(Concat({0x23, 0, 0, 0}, kPage01),
                         {0x02, 0x02, 0x10, 0x20, 0x80, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x04})},
                 {"at most the allocation length",
                  0,
                  ModeSense(0x08, 0x01, 6),
                  {},
                  255,
                  0,
                  {},
                  ByteVector{0x0F, 0x00, 0x00, 0x00, 0x81, 0x0A}},
                 {"a page it does not have", 0, ModeSense(0x08, 0x08), {}, 255, 2, Sense(5, 0x24)},
                 {"a subpage", 0, {0x1A, 0x08, 0x01, 0x01, 0xFF, 0}, {}, 255, 2, Sense(5, 0x24)},
                 {"saved values of a page that cannot be saved", 0, ModeSense(0x08, 0xC2), {}, 255, 2, Sense(5, 0x39)},
             });
}

// The steps run in order on one machine, so each reading shows the result of the selections before
// it.
TEST(ModePages, SelectChangesCurrentValuesAndSavesOnlyWhenAsked)
{
    auto machine = MachineFor(kModeMachine);
    ASSERT_TRUE(machine);
    const ByteVector header = {0x0F, 0x00, 0x00, 0x00};
    // In a selection the mode data length must be zero, unlike in the header that MODE SENSE
    // returns. The last byte is zero because no block descriptor follows.
    const ByteVector selectHeader = {0x00, 0x00, 0x00, 0x00};
    // The first selection (0x10) changes current values alone, so the saved ones still equal
    // kPage01. The second (0x11) sets byte 2 to 20h in both, while the default stays as described.
    // Pages are sent with bit 7 of the first byte clear and come back with it set. The vendor page
    // makes a list of 4 + 16 = 20 bytes and a reply length of 3 + 16 = 13h.
    RunSteps(*machine, "\\\\.\\PhysicalDrive0",
             {
                 {"bytes 2 and 8 changed",
                  0,
                  ModeSelect(0x10, 16),
                  Concat(selectHeader, {0x01, 0x0A, 0x40, 0x08, 0, 0, 0, 0, 0x10, 0, 0xFF, 0xFF}),
                  0,
                  0,
                  {}},
                 {"current",
                  0,
                  ModeSense(0x08, 0x01),
                  {},
                  255,
                  0,
                  {},
                  Concat(header, {0x81, 0x0A, 0x40, 0x08, 0, 0, 0, 0, 0x10, 0, 0xFF, 0xFF})},
                 {"saved: untouched", 0, ModeSense(0x08, 0xC1), {}, 255, 0, {}, Concat(header, kPage01)},
                 {"saved this time",
                  0,
                  ModeSelect(0x11, 16),
                  Concat(selectHeader, {0x01, 0x0A, 0x20, 0x08, 0, 0, 0, 0, 0x10, 0, 0xFF, 0xFF}),
                  0,
                  0,
                  {}},
                 {"saved",
                  0,
                  ModeSense(0x08, 0xC1),
                  {},
                  255,
                  0,
                  {},
                  Concat(header, {0x81, 0x0A, 0x20, 0x08, 0, 0, 0, 0, 0x10, 0, 0xFF, 0xFF})},
                 {"default: as described", 0, ModeSense(0x08, 0x81), {}, 255, 0, {}, Concat(header, kPage01)},
                 {"the vendor page's bits 3 and 2 cleared, PS clear",
                  0,
                  ModeSelect(0x00, 20),
                  Concat(selectHeader, {0x00, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}),
                  0,
                  0,
                  {}},
                 {"vendor page", 0, ModeSense(0x08, 0x00), {}, 255, 0, {}, ByteVector{0x13, 0, 0, 0, 0x80, 0x0E, 0,
                                                                                      0,    0, 0, 0, 0,    0,    0,
                                                                                      0,    0, 0, 0, 0,    0}},
                 {"an empty list changes nothing", 0, ModeSelect(0x10, 0), {}, 0, 0, {}},
             });
}

TEST(ModePages, SelectRefusesWhatItCannotTakeAndChangesNothing)
{
    auto machine = MachineFor(kModeMachine);
    ASSERT_TRUE(machine);
    const ByteVector header = {0x00, 0x00, 0x00, 0x00};
    // Acceptable by itself, as it changes just bytes 2 and 8. A list that contains it is therefore
    // refused for its other part.
    const ByteVector changed = {0x01, 0x0A, 0x40, 0x08, 0, 0, 0, 0, 0x10, 0, 0xFF, 0xFF};
    const ByteVector invalidList = Sense(5, 0x26);
    // Byte 3 goes from 08h to 09h where the changeable mask is 00h, so the list is refused. In the
    // list of 4 + 12 + 4 bytes a good page comes before an unknown one, and nothing of the good
    // page may be kept. The block descriptor asks for 400h, 1024 bytes. Saving page 02h is refused
    // with 24h, a fault of the command block, since its values equal the current ones. The last
    // step reads page 01h to show that no refused list left a trace there.
    RunSteps(
        *machine, "\\\\.\\PhysicalDrive0",
        {
            {"byte 3 is not changeable", 0, ModeSelect(0x10, 16),
             Concat(header, {0x01, 0x0A, 0x80, 0x09, 0, 0, 0, 0, 0x08, 0, 0xFF, 0xFF}), 0, 2, invalidList},
            {"a mode data length in the header", 0, ModeSelect(0x10, 16), Concat({0x0F, 0, 0, 0}, changed), 0, 2,
             invalidList},
            {"a page of another length", 0, ModeSelect(0x10, 14),
             Concat(header, {0x01, 0x08, 0x40, 0x08, 0, 0, 0, 0, 0x10, 0}), 0, 2, invalidList},
            {"a page it does not have", 0, ModeSelect(0x10, 8), Concat(header, {0x08, 0x02, 0, 0}), 0, 2, invalidList},
            {"a good page and then a bad one", 0, ModeSelect(0x10, 20),
             Concat(Concat(header, changed), {0x08, 0x02, 0, 0}), 0, 2, invalidList},
            {"a block length other than 512", 0, ModeSelect(0x10, 12),
             Concat({0x00, 0x00, 0x00, 0x08}, {0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}), 0, 2, invalidList},
            {"a list longer than what came", 0, ModeSelect(0x10, 16), Concat(header, {0x01, 0x0A}), 0, 2,
             Sense(5, 0x1A)},
            {"saving a page that cannot be saved", 0, ModeSelect(0x11, 8), Concat(header, {0x02, 0x02, 0x10, 0x20}), 0,
             2, Sense(5, 0x24)},
            {"nothing changed", 0, ModeSense(0x08, 0x01), {}, 255, 0, {}, Concat({0x0F, 0, 0, 0}, kPage01)},
        });
}

} // namespace
} // namespace veldrane::sim
