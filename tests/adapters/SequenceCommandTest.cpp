// The commands of the library's own sequences: sent exactly once more after
// CHECK CONDITION with a current UNIT ATTENTION, in fixed or descriptor sense
// format; not after a deferred error, another sense key, sense data without a
// key, or another status. Answered from a script, so that every sense format
// can be given byte for byte.
#include "adapters/Adapter.h"

#include "api/PublicNumber.h"
#include "scsi/CommandBlocks.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::BytesFromHex;
using testing::Hex;
using testing::LibraryOver;
using testing::MachineFor;

struct Answer {
    uint8_t status;    // the device's status byte
    const char* sense; // hex; kept for GetControllerData
};

struct Sent {
    bool out;
    std::string cdb;
    std::string data; // the first 8 bytes of the data area as the command went out
};

// Answers each command with the next answer of the script, GOOD when none is
// left, and keeps what went out.
class ScriptAdapter : public Adapter {
public:
    ScriptAdapter(const AdapterContext& context, std::deque<Answer> script)
        : Adapter(context, 0, 0xC000), script_(std::move(script))
    {
    }

    Status CommandIn(uint8_t, uint8_t, const uint8_t* cdb, uint32_t cdbLength) override
    {
        return Answered(false, cdb, cdbLength);
    }
    Status CommandOut(uint8_t, uint8_t, const uint8_t* cdb, uint32_t cdbLength) override
    {
        return Answered(true, cdb, cdbLength);
    }
    bool GetControllerData(uint8_t** data, uint32_t* length) override
    {
        *data = sense_.data();
        *length = static_cast<uint32_t>(sense_.size());
        return true;
    }

    std::vector<Sent> sent;

private:
    Status Answered(bool out, const uint8_t* cdb, uint32_t cdbLength)
    {
        uint8_t* area = GetBuffer(1);
        sent.push_back({out, Hex(cdb, cdbLength), Hex(area, 8)});
        // A device that fails a command in may still have sent some bytes.
        if (!out) std::memset(area, 0xEE, 8);
        const Answer answer = script_.empty() ? Answer{0, ""} : script_.front();
        if (!script_.empty()) script_.pop_front();
        sense_ = BytesFromHex(answer.sense);
        return Status::Device(answer.status);
    }

    std::deque<Answer> script_;
    std::vector<uint8_t> sense_;
};

// Unit attention, power on or reset (29h/00h), and others, in both formats.
constexpr char kFixedReset[] = "70 00 06 00 00 00 00 0A 00 00 00 00 29 00 00 00 00 00";
constexpr char kFixedModeChanged[] = "F0 00 06 00 00 00 01 0A 00 00 00 00 2A 01 00 00 00 00";
constexpr char kDescriptorMicrocode[] = "72 06 3F 01 00 00 00 00";
constexpr char kFixedDeferred[] = "71 00 06 00 00 00 00 0A 00 00 00 00 29 00 00 00 00 00";
constexpr char kDescriptorDeferred[] = "73 06 29 00 00 00 00 00";
constexpr char kInvalidField[] = "70 00 05 00 00 00 00 0A 00 00 00 00 24 00 00 00 00 00";
constexpr char kVendorFormat[] = "7F 00 06 00 00 00 00 0A 00 00 00 00 29 00 00 00 00 00";

TEST(SequenceCommand, SentOnceMoreOnlyAfterACurrentUnitAttention)
{
    auto machine = MachineFor(R"({"ports": [{"driver": "aic78xx", "buses": [{}]}]})");
    auto library = LibraryOver(machine);
    const Cdb logSense = LogSenseCdb(LogPageControl::CurrentCumulative, 0x00, 0, 511);
    const Cdb writeBuffer = WriteBufferCdb(WriteBufferMode::DownloadOffsetsSave, 0, 0x8000, 0x8000);
    struct Row {
        const char* what;
        std::deque<Answer> script;
        uint32_t sends;
        uint32_t status;
        uint8_t lastAsc; // the ASC of the sense the caller sees afterwards
    } rows[] = {
        {"fixed, current", {{2, kFixedReset}}, 2, 0, 0},
        {"fixed, current, with information", {{2, kFixedModeChanged}}, 2, 0, 0},
        {"descriptor, current", {{2, kDescriptorMicrocode}}, 2, 0, 0},
        {"twice: the second answer stands", {{2, kFixedReset}, {2, kDescriptorMicrocode}}, 2, 2, 0x3F},
        {"then another error", {{2, kFixedReset}, {2, kInvalidField}}, 2, 2, 0x24},
        {"fixed, deferred", {{2, kFixedDeferred}}, 1, 2, 0x29},
        {"descriptor, deferred", {{2, kDescriptorDeferred}}, 1, 2, 0x29},
        {"illegal request", {{2, kInvalidField}}, 1, 2, 0x24},
        {"a response code of no known format", {{2, kVendorFormat}}, 1, 2, 0},
        {"sense cut before its key", {{2, "70 00"}}, 1, 2, 0},
        {"no sense data", {{2, ""}}, 1, 2, 0},
        {"BUSY with sense left from before", {{8, kFixedReset}}, 1, 8, 0x29},
    };
    for (const Row& row : rows) {
        for (const bool out : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (out ? ", data out" : ", data in"));
            ScriptAdapter adapter(library->Context(), row.script);
            uint8_t* area = adapter.GetBuffer(1);
            ASSERT_NE(area, nullptr);
            std::memcpy(area, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);

            const Status result = out ? adapter.SequenceOut(0, 1, writeBuffer) : adapter.SequenceIn(0, 1, logSense);
            EXPECT_EQ(PublicNumber(result), row.status);
            EXPECT_EQ(adapter.sent.size(), row.sends);
            // Each send: the same bytes; out, the caller's data; in, a cleared area.
            const char* const data = out ? "01 02 03 04 05 06 07 08" : "00 00 00 00 00 00 00 00";
            for (const Sent& sent : adapter.sent) {
                EXPECT_EQ(sent.out, out);
                EXPECT_EQ(sent.cdb, out ? "3B 07 00 00 80 00 00 80 00 00" : "4D 00 40 00 00 00 00 01 FF 00");
                EXPECT_EQ(sent.data, data);
            }
            const SenseData sense = adapter.LastSense();
            EXPECT_EQ(sense.asc.value_or(0), row.lastAsc);
        }
    }
}

} // namespace
} // namespace veldrane
