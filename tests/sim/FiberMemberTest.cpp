// Commands for the member disks of the fiber-channel disk array, wrapped in
// vendor command 21h and rebuilt for the member by each translation row, and a
// firmware download to a member through the array. The vendor commands are
// written out byte for byte as the array's command layout places them.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/FiberCalls.h"
#include "support/LibraryFixture.h"

namespace veldrane::sim {
namespace {

using testing::Answer;
using testing::ByteVector;
using testing::ExpectSense;
using testing::Head;
using testing::Hex;
using testing::InquiryWith;
using testing::kMachine;
using testing::PutLe32;
using testing::Send;
using testing::Sense;
using testing::Vendor;
using ::veldrane::testing::MachineFor;

// Commands for the members, one after another on one machine, by translation
// row: the vendor command carries the command's bytes where its row puts them.
TEST(FiberArray, MemberCommandsAreRebuiltFromEveryTranslationRow)
{
    const ByteVector page2F = Vendor("2F 00 00 08 00 00 03 04 00 00 28 00");
    const ByteVector changed2F = Vendor("2F 00 00 08 00 00 03 04 00 00 2A 00");
    const ByteVector modeData = Vendor("0F 00 00 00 81 0A 80 08 00 00 00 00 08 00 FF FF"); // header, page 01h
    const struct Case {
        const char* cdb;
        ByteVector dataOut;
        uint32_t dataIn;
        ByteVector sense;
        std::optional<ByteVector> data; // not looked at when absent
    } cases[] = {
        // Row 00h: b2->4 b3->5 b4->8 b5->9. TEST UNIT READY; INQUIRY of 36 bytes, of
        // the member at channel 1 target 2, of 8 bytes, with EVPD in byte 1.
        {"21 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", {}, 0, {}, ByteVector{}},
        {"21 00 12 00 00 00 00 00 24 00 00 00 24 00 00 00", {}, 36, {}, InquiryWith("A001")},
        {"21 00 12 12 00 00 00 00 24 00 00 00 24 00 00 00", {}, 36, {}, InquiryWith("B001")},
        {"21 00 12 12 00 00 00 00 08 00 00 00 24 00 00 00", {}, 36, {}, Head(InquiryWith("B001"), 8)},
        {"21 01 12 00 00 00 00 00 24 00 00 00 24 00 00 00", {}, 36, Sense(5, 0x24), std::nullopt},
        // READ(6) of 2 blocks from 998, from 999 (past the end); REQUEST SENSE of
        // that member and of the other one: each keeps its own sense.
        {"21 00 08 00 03 E6 00 00 02 00 00 00 00 04 00 00", {}, 1024, {}, ByteVector(1024, 0)},
        {"21 00 08 00 03 E7 00 00 02 00 00 00 00 04 00 00", {}, 1024, Sense(5, 0x21), std::nullopt},
        {"21 00 03 00 00 00 00 00 12 00 00 00 12 00 00 00", {}, 18, {}, Sense(5, 0x21)},
        {"21 00 03 12 00 00 00 00 12 00 00 00 12 00 00 00", {}, 18, {}, Sense(0, 0)},
        // MODE SENSE(6) of page 01h with DBD.
        {"21 08 1A 00 01 00 00 00 FF 00 00 00 FF 00 00 00", {}, 255, {}, modeData},
        // Row 1Bh: b2->4 b5->5 b6->6 b7->7 b8->8 b9->9. LOG SENSE of page 2Fh's
        // cumulative values, 8 bytes; from parameter 0001h, past the last.
        {"21 00 4D 00 6F 00 00 00 08 00 00 00 08 00 00 00", {}, 8, {}, Head(page2F, 8)},
        {"21 00 4D 00 6F 00 01 00 FF 00 00 00 FF 00 00 00", {}, 255, Sense(5, 0x24), std::nullopt},
        // Row 1Ah: b2->4 b3->5 b7->7 b8->8 b9->9. LOG SELECT of a list of 12
        // bytes with 11 sent, then with 12; LOG SENSE shows the value; READ
        // CAPACITY(10).
        {"21 00 4C 00 40 00 00 00 0C 00 00 00 0B 00 00 00", Head(changed2F, 11), 0, Sense(5, 0x1A), std::nullopt},
        {"21 00 4C 00 40 00 00 00 0C 00 00 00 0C 00 00 00", changed2F, 0, {}, std::nullopt},
        {"21 00 4D 00 6F 00 00 00 FF 00 00 00 FF 00 00 00", {}, 255, {}, changed2F},
        {"21 00 25 00 00 00 00 00 00 00 00 00 08 00 00 00", {}, 8, {}, Vendor("00 00 03 E7 00 00 02 00")},
        // Row 02h: b2->4 b3->5 b4->6 b5->7 b8->8 b9->9, the count from the
        // transfer length. READ(10) of 2 blocks from 998; of 256 blocks from 800
        // (past the end: the count's high byte is there); of 2 blocks from 2998
        // of channel 1 target 2.
        {"21 00 28 00 00 00 03 E6 02 00 00 00 00 04 00 00", {}, 1024, {}, ByteVector(1024, 0)},
        {"21 00 28 00 00 00 03 20 00 00 00 00 00 00 02 00", {}, 131072, Sense(5, 0x21), std::nullopt},
        {"21 00 28 12 00 00 0B B6 02 00 00 00 00 04 00 00", {}, 1024, {}, ByteVector(1024, 0)},
        // Row 03h: b3->4 b4->5 b5->6 b7->7 b8->8 b9->9. READ LONG reaches the
        // member, which has no such command.
        {"21 00 3E 00 00 00 00 02 00 00 00 00 00 02 00 00", {}, 512, Sense(5, 0x20), std::nullopt},
        // The array's own answers: an operation code no row has; a member the
        // drive table lists (channel 1 target 5) without a disk; an address
        // nothing lists.
        {"21 00 5E 00 00 00 00 00 00 00 00 00 00 00 00 00", {}, 0, Sense(5, 0x24), std::nullopt},
        {"21 00 00 15 00 00 00 00 00 00 00 00 00 00 00 00", {}, 0, Sense(5, 0x25), std::nullopt},
        {"21 00 12 FF 00 00 00 00 24 00 00 00 24 00 00 00", {}, 36, Sense(5, 0x25), std::nullopt},
    };
    auto machine = MachineFor(kMachine);
    ASSERT_TRUE(machine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cdb);
        const Answer answer = Send(*machine, {Vendor(c.cdb), c.dataOut, c.dataIn});
        ASSERT_EQ(answer.result, status::kOk);
        ExpectSense(answer, c.sense);
        if (c.data) {
            EXPECT_EQ(Hex(answer.data), Hex(*c.data));
        }
    }
}

// The vendor command 21h of WRITE BUFFER of a mode for the member at address:
// by row 1Ch the buffer id (0) goes to byte 4, the offset's high and middle
// bytes to 5-6 (its low byte is dropped: offsets of 32768-byte chunks have
// none), the length's middle and low bytes to 7-8 (its high byte is dropped);
// the length in 12-15.
ByteVector WriteBufferFor(uint8_t mode, uint8_t address, uint32_t offset, uint32_t length)
{
    ByteVector cdb(16, 0);
    cdb[0] = 0x21;
    cdb[1] = mode;
    cdb[2] = 0x3B;
    cdb[3] = address;
    cdb[5] = static_cast<uint8_t>(offset >> 16);
    cdb[6] = static_cast<uint8_t>(offset >> 8);
    cdb[7] = static_cast<uint8_t>(length >> 8);
    cdb[8] = static_cast<uint8_t>(length);
    PutLe32(cdb, 12, length);
    return cdb;
}

// The example machine's member at channel 0 target 0 takes the 100000-byte
// image counting up modulo 251 (CRC-32 B353B8FAh) as revision A002: in
// 32768-byte chunks at running offsets (mode 7), or in one command of 100000
// bytes whose list length needs the transfer length's high byte (mode 5).
TEST(FiberArray, AMemberTakesAnImageThroughTheArray)
{
    ByteVector image(100000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 251);
    const char* inquiry00 = "21 00 12 00 00 00 00 00 24 00 00 00 24 00 00 00";
    const char* inquiry01 = "21 00 12 01 00 00 00 00 24 00 00 00 24 00 00 00";
    const char* testUnitReady = "21 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    for (const auto& [mode, chunk] : {std::pair<uint8_t, uint32_t>{7, 32768}, {5, 100000}}) {
        SCOPED_TRACE(chunk);
        std::string error;
        auto machine = Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/fiber.json", &error);
        ASSERT_TRUE(machine) << error;
        for (uint32_t offset = 0; offset < image.size(); offset += chunk) {
            const uint32_t length = std::min<uint32_t>(chunk, static_cast<uint32_t>(image.size()) - offset);
            const auto start = image.begin() + offset;
            const Answer answer =
                Send(*machine, {WriteBufferFor(mode, 0x00, offset, length), ByteVector(start, start + length), 0});
            ASSERT_EQ(answer.result, status::kOk);
            ASSERT_EQ(answer.status, 0) << offset << ": " << Hex(answer.sense);
            EXPECT_EQ(answer.moved, length);
        }
        std::vector<uint8_t> assembled;
        ASSERT_TRUE(machine->MemberImage(0, 0, 0, &assembled));
        EXPECT_TRUE(assembled == image) << "the member assembled the image byte for byte";
        EXPECT_FALSE(machine->MemberImage(0, 0, 1, &assembled)) << "the next member received nothing";
        EXPECT_FALSE(machine->AssembledImage(0, 0, 0, 0, &assembled)) << "nor did the logical drive the host sees";

        auto revisionOf = [&machine](const char* cdb) {
            const Answer answer = Send(*machine, {Vendor(cdb), {}, 36});
            EXPECT_EQ(answer.status, 0);
            return answer.data.size() == 36 ? std::string(answer.data.begin() + 32, answer.data.end()) : "";
        };
        EXPECT_EQ(revisionOf(inquiry00), "A001") << "activating";
        EXPECT_EQ(Send(*machine, {Vendor(testUnitReady), {}, 0}).sense, Sense(2, 0x04, 0x01));
        machine->AdvanceSeconds(20);
        EXPECT_EQ(revisionOf(inquiry00), "A002");
        EXPECT_EQ(revisionOf(inquiry01), "A001");
        const Answer unit = Send(*machine, {Vendor("12 00 00 00 24 00"), {}, 36, 6, "\\\\.\\PhysicalDrive0"});
        ASSERT_EQ(unit.data.size(), 36u);
        EXPECT_EQ(std::string(unit.data.begin() + 16, unit.data.end()), "FC ARRAY LD0    3.12");
    }
}

// A member's short transfer through the array: the reply's DataTransferLength
// is the bytes the member took, 2 of the 4-byte MODE SELECT(6) header, with
// GOOD; then all 4; none for a command the member refused.
TEST(FiberArray, AMembersShortTransferShowsInDataTransferLength)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "vestak", "initiatorId": 7, "buses": [{}],
      "controller": {"family": "fiber", "members": [)" +
                              testing::kShortTransferMember + "]}}]}");
    ASSERT_TRUE(machine);
    const struct Row {
        const char* what;
        const char* vendor; // the vendor command 21h that carries it
        uint8_t status;
        uint32_t moved;
    } rows[] = {
        // Row 00h: MODE SELECT(6) 15 10 00 00 04 00 of the member at 12h.
        {"MODE SELECT(6) cut to 2 bytes", "21 10 15 12 00 00 00 00 04 00 00 00 04 00 00 00", 0, 2},
        {"MODE SELECT(6) whole", "21 10 15 12 00 00 00 00 04 00 00 00 04 00 00 00", 0, 4},
        // Row 1Ch: WRITE BUFFER mode 5 of 4 bytes; the member has no firmware.
        {"WRITE BUFFER to a disk without firmware", "21 05 3B 12 00 00 00 00 04 00 00 00 04 00 00 00", 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Answer answer = Send(*machine, {Vendor(row.vendor), ByteVector(4, 0), 0});
        ASSERT_EQ(answer.result, status::kOk);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(answer.moved, row.moved);
    }
}

} // namespace
} // namespace veldrane::sim
