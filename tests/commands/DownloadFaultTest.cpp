// A firmware download that fails part-way, on every adapter family and in
// every transfer mode the capability flags choose: a fault at the first, a
// middle or the last chunk leaves the drive on its old firmware with no new
// image taken, nothing is sent after the chunk that failed, and the export
// answers the failure; a chunk the drive answered GOOD but took short counts
// as failed. A raw data-out cut short fails on every family as well.
#include "DriveFixture.h"
#include "api/Library.h"
#include "api/PublicNumber.h"
#include "support/LibraryFixture.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::LibraryOver;
using testing::MachineFor;
using testing::RequestsOf;
using testing::RevisionImage;

// Where the drive sits: a plain SCSI port (bus 0, target 2) or behind a
// controller (channel 1, target 2).
struct Family {
    const char* name;
    const char* driver;
    const char* controller; // the controller's family; nullptr for a plain port
    uint32_t chunk;         // the bytes of each WRITE BUFFER in the chunked modes
    uint32_t single;        // the image length of the single-transfer mode: the data area
};

const Family kFamilies[] = {
    {"scsi", "aic78xx", nullptr, 32768, 32768}, {"fiber", "vestak", "fiber", 32768, 32768},
    {"ami", "mraid35x", "ami", 32768, 32768},   {"mylex", "dac960nt", "mylex", 2048, 4096},
    {"idac", "zqn", "idac", 32768, 32768},
};

// The capability flags of the definitions file and what the drive expects.
struct Mode {
    const char* name;
    const char* flags;
    bool chunked;
    const char* segments; // the drive's "segments" field, or nullptr
};

const Mode kModes[] = {
    {"offsets", "0x0005", true, nullptr},
    {"buffer ids", "0x000B", true, "bufferId"},
    {"single transfer", "0x0001", false, nullptr},
};

struct FaultKind {
    const char* name;
    const char* json; // the fault's kind fields
    bool answersAfterwards;
};

const FaultKind kKinds[] = {
    {"check condition", R"("sense": {"key": 4, "asc": 68})", true},
    {"busy", R"("busy": true)", true},
    {"device vanishes", R"("vanish": true)", false},
    // GOOD, but the drive took only the first 100 bytes of the chunk.
    {"short transfer", R"("shortTransfer": 100)", true},
};

std::string Drive(const Mode& mode, uint32_t imageBytes, const FaultKind& kind, uint32_t failingChunk,
                  const Family& family)
{
    std::string json = family.controller != nullptr ? R"({"channel": 1, "target": 2)" : R"({"target": 2)";
    json += R"(, "type": "disk", "vendor": "SEAGATE", "product": "ST39102LW", "revision": "B002",
      "inquiryLength": 36, "capacityBlocks": 100000, "faults": [{"opcode": "0x3B", "times": 1, "after": )";
    json += std::to_string(failingChunk);
    json += ", ";
    json += kind.json;
    json += R"(}], "firmware": {"revisionOffset": 16)";
    if (mode.chunked) {
        json += R"(, "imageBytes": )";
        json += std::to_string(imageBytes);
    }
    if (mode.segments != nullptr) {
        json += R"(, "segments": ")";
        json += mode.segments;
        json += R"(", "segmentBytes": )";
        json += std::to_string(family.chunk);
    }
    json += "}}";
    return json;
}

std::string Description(const Family& family, const std::string& drive, const Mode& mode)
{
    std::string json = R"({"files": [{"path": "C:\\ZQExtDef.txt", "text": "B002 )";
    json += mode.flags;
    json += R"(\r\n"}], "ports": [{"driver": ")";
    json += family.driver;
    json += R"(", "initiatorId": 7, )";
    if (family.controller == nullptr) {
        json += R"("buses": [{"devices": [)";
        json += drive;
        json += "]}]";
    } else {
        json += R"("buses": [{}, {}], "controller": {"family": ")";
        json += family.controller;
        json += R"(", "members": [)";
        json += drive;
        json += "]}";
    }
    json += "}]}";
    return json;
}

// The WRITE BUFFER commands that reached the port, a fiber array's vendor
// command (21h, the carried operation in byte 2) included.
size_t WritesSent(const sim::Machine& machine)
{
    size_t writes = 0;
    for (const sim::Request& request : RequestsOf(machine, sim::Operation::Control)) {
        const std::vector<uint8_t>& cdb = request.command;
        if (!cdb.empty() && (cdb[0] == 0x3B || (cdb[0] == 0x21 && cdb.size() > 2 && cdb[2] == 0x3B))) ++writes;
    }
    return writes;
}

std::string Revision(Library& library, uint8_t channel)
{
    DeviceRecord record{};
    if (!library.GetDriveDetails(0, channel, 2, &record).Ok()) return "?";
    return std::string(record.revision, 4);
}

TEST(DownloadFault, AFailedChunkLeavesTheOldFirmwareOnEveryFamilyAndMode)
{
    for (const Family& family : kFamilies) {
        for (const Mode& mode : kModes) {
            // Chunked: four chunks of the family's size and a short fifth.
            const uint32_t length = mode.chunked ? family.chunk * 4 + 1696 : family.single;
            const uint32_t chunks = mode.chunked ? 5 : 1;
            const uint8_t channel = family.controller != nullptr ? 1 : 0;
            for (const FaultKind& kind : kKinds) {
                for (const uint32_t failing : {0u, chunks / 2, chunks - 1}) {
                    SCOPED_TRACE(std::string(family.name) + ", " + mode.name + ", " + kind.name + " at chunk " +
                                 std::to_string(failing + 1) + " of " + std::to_string(chunks));
                    auto machine = MachineFor(Description(family, Drive(mode, length, kind, failing, family), mode));
                    ASSERT_TRUE(machine);
                    auto library = LibraryOver(machine);
                    const std::vector<uint8_t> image = RevisionImage(length);

                    EXPECT_NE(PublicNumber(library->FirmwareDownload(0, channel, 2, image.data(), length, 0)), 0u);
                    EXPECT_EQ(WritesSent(*machine), failing + 1) << "nothing follows the chunk that failed";
                    std::vector<uint8_t> received;
                    const bool taken = family.controller != nullptr ? machine->MemberImage(0, channel, 2, &received)
                                                                    : machine->AssembledImage(0, 0, 2, 0, &received);
                    EXPECT_FALSE(taken) << "no image arrived whole";
                    if (kind.answersAfterwards) {
                        machine->AdvanceSeconds(120);
                        EXPECT_EQ(Revision(*library, channel), "B002");
                    }
                }
            }
        }
    }
}

// A raw data-out of 512 bytes (WRITE BUFFER, mode 5, list length 000200h) to
// a drive that answers GOOD: one whose reply tells fewer bytes moved than the
// 512 asked fails with 1117 (ERROR_IO_DEVICE) and takes no image; one that
// tells all 512 succeeds and takes it. The 512 bytes reach the port either way.
TEST(DownloadFault, ARawDataOutCutShortFailsOnEveryFamily)
{
    const uint8_t writeBuffer[10] = {0x3B, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
    const std::vector<uint8_t> image = RevisionImage(512);
    const Mode& single = kModes[2];
    const struct Cut {
        const char* json;
        uint32_t status;
        bool taken;
    } cuts[] = {
        {R"("shortTransfer": 0)", 1117, false},
        {R"("shortTransfer": 511)", 1117, false},
        {R"("shortTransfer": 512)", 0, true},
    };
    for (const Family& family : kFamilies) {
        const uint8_t channel = family.controller != nullptr ? 1 : 0;
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(std::string(family.name) + ", " + cut.json);
            const FaultKind kind{"short transfer", cut.json, true};
            auto machine = MachineFor(Description(family, Drive(single, 512, kind, 0, family), single));
            ASSERT_TRUE(machine);
            auto library = LibraryOver(machine);

            EXPECT_EQ(PublicNumber(library->SendDeviceData(0, channel, 2, writeBuffer, 10, image.data(), 512)),
                      cut.status);
            std::vector<std::vector<uint8_t>> sent;
            for (const sim::Request& request : RequestsOf(*machine, sim::Operation::Control)) {
                if (request.direction == sim::DataDirection::Out) sent.push_back(sim::DataSent(request));
            }
            ASSERT_EQ(sent.size(), 1u) << "one data-out, not repeated";
            EXPECT_TRUE(sent[0] == image) << "the caller's 512 bytes went out whole";
            std::vector<uint8_t> received;
            const bool taken = family.controller != nullptr ? machine->MemberImage(0, channel, 2, &received)
                                                            : machine->AssembledImage(0, 0, 2, 0, &received);
            EXPECT_EQ(taken, cut.taken);
        }
    }
}

} // namespace
} // namespace veldrane
