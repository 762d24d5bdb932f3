// Requests and replies that are short, or whose lengths point beyond their
// buffers: the tracing host forwards them as they are and traces what they
// hold, reading nothing past the sizes the call gave and the bytes it returned
// (the sanitizer builds check every read). Each buffer is allocated at exactly
// its size.
#include "RecordingSink.h"
#include "host/NullHost.h"
#include "host/trace/TracingHost.h"
#include "support/Hex.h"
#include "trace/TraceLine.h"
#include "windows/ControlCodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veldrane {
namespace {

using testing::BytesFromHex;
using testing::RecordingSink;

constexpr uint32_t kSenseBus = 0x10000040;

// Answers every control call with the scripted reply and byte count, and
// keeps the arguments it was given; a 32-byte sense area at one bus address.
class ScriptedHost : public NullHost {
public:
    std::vector<uint8_t> reply;
    uint32_t answeredCount = 0;
    std::vector<uint8_t> senseArea = std::vector<uint8_t>(32);

    struct Call {
        const void* in;
        uint32_t inSize;
        void* out;
        uint32_t outSize;
        uint32_t* returned;
    } seen{};

    Status Control(HostHandle, uint32_t, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override
    {
        seen = {in, inSize, out, outSize, returned};
        const size_t n = std::min<size_t>(reply.size(), outSize);
        if (n != 0) std::copy_n(reply.begin(), n, static_cast<uint8_t*>(out));
        if (returned != nullptr) *returned = answeredCount;
        return status::kOk;
    }
    void* FromBusAddress(uint32_t address) override { return address == kSenseBus ? senseArea.data() : nullptr; }
};

// A 44-byte pass-through block: target 1, INQUIRY of 36 bytes in, 32 bytes of
// sense room at 44, data at 160.
const char* const kInquiryBlock = "2C 00 00 00 01 00 06 20 01 00 00 00 24 00 00 00 88 13 00 00 A0 00 00 00 2C 00 00 00 "
                                  "12 00 00 00 24 00 00 00 00 00 00 00 00 00 00 00";
// Its reply: CHECK CONDITION, 32 bytes of sense, 36 bytes moved.
const char* const kInquiryReply = "2C 00 02 00 01 00 06 20 01 00 00 00 24 00 00 00 88 13 00 00 A0 00 00 00 2C 00 00 00 "
                                  "12 00 00 00 24 00 00 00 00 00 00 00 00 00 00 00 70 00 06 00";
// An SRB_IO_CONTROL header of 28 bytes.
const std::string kHeader = "1C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
// An IDAC request: channel 1, target 2, INQUIRY of 36 bytes in, 200 bytes of
// sense room claimed at kSenseBus; and its reply, which says 200 were written.
const char* const kIdacRequest = "40 00 00 00 00 01 02 00 FF 00 06 C8 48 00 01 00 24 00 00 00 05 00 00 00 "
                                 "00 00 00 00 40 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                 "12 00 00 00 24 00 00 00 00 00 00 00 00 00 00 00";
const char* const kIdacReply = "40 00 00 01 02 01 02 00 FF 00 06 C8 48 00 01 00 00 00 00 00 05 00 00 00 "
                               "00 00 00 00 40 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                               "12 00 00 00 24 00 00 00 00 00 00 00 00 00 00 00";

TEST(TraceBounds, ShortAndOverlongRequestsAreTracedAsFarAsTheyGo)
{
    const struct {
        const char* what;
        uint32_t code;
        std::string in; // hex; "null" for no buffer at all
        uint32_t inSize;
        uint32_t outSize;
        std::string reply;
        uint32_t returned;
        const char* line;
    } rows[] = {
        {"pass-through cut after its address", win::kIoctlScsiPassThrough, "2C 00 00 01 02 03 06 20 01 00", 10, 0, "",
         0, "0.000 ms  - 1:2:3  IOCTL_SCSI_PASS_THROUGH  none 0  ok  0.000 ms"},
        {"pass-through cut inside its command block", win::kIoctlScsiPassThrough,
         "2C 00 00 00 00 00 10 20 01 00 00 00 24 00 00 00 88 13 00 00 A0 00 00 00 2C 00 00 00 12 00", 30, 0, "", 0,
         "0.000 ms  - 0:0:0  INQUIRY  12 00  in 36  ok  0.000 ms"},
        {"reply counting more than the output holds", win::kIoctlScsiPassThrough, kInquiryBlock, 44, 48, kInquiryReply,
         4096,
         "0.000 ms  - 0:1:0  INQUIRY  12 00 00 00 24 00  in 36  CHECK CONDITION  UNIT ATTENTION  moved 36  0.000 ms"},
        {"reply stopping before its status", win::kIoctlScsiPassThrough, kInquiryBlock, 44, 48, kInquiryReply, 2,
         "0.000 ms  - 0:1:0  INQUIRY  12 00 00 00 24 00  in 36  ok  0.000 ms"},
        {"no input buffer at all", win::kIoctlScsiPassThrough, "null", 100, 0, "", 0,
         "0.000 ms  -  IOCTL_SCSI_PASS_THROUGH  none 0  ok  0.000 ms"},
        {"miniport header alone", win::kIoctlScsiMiniport, kHeader, 28, 0, "", 0,
         "0.000 ms  -  IOCTL_SCSI_MINIPORT  none 0  ok  0.000 ms"},
        {"AMI request cut after its command", win::kIoctlScsiMiniport, kHeader + " 03", 29, 29, kHeader + " 03 00", 29,
         "0.000 ms  -  AMI request 03h  none 0  ok  0.000 ms"},
        {"Mylex request cut after its command", win::kIoctlScsiMiniport,
         kHeader + " 00 00 00 00 FF FF 00 00 00 00 00 00 00 00 00 00 04", 45, 0, "", 0,
         "0.000 ms  -  Mylex request 04h  none 0  ok  0.000 ms"},
        {"IDAC sense claimed beyond its area", win::kIoctlIdacRequest, kIdacRequest, 64, 64, kIdacReply, 64,
         "0.000 ms  - 1:2:0  INQUIRY  12 00 00 00 24 00  in 36  CHECK CONDITION completion 1  "
         "UNIT ATTENTION 29/01 POWER ON OCCURRED  moved 0  0.000 ms"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto inner = std::make_shared<ScriptedHost>();
        inner->reply = BytesFromHex(row.reply.c_str());
        inner->answeredCount = row.returned;
        const std::vector<uint8_t> sense = BytesFromHex("70 00 06 00 00 00 00 18 00 00 00 00 29 01");
        std::copy(sense.begin(), sense.end(), inner->senseArea.begin());
        auto sink = std::make_shared<RecordingSink>();
        TracingHost host(inner, sink);

        // Exactly sized: a read one byte beyond is a sanitizer error.
        const bool noInput = row.in == "null";
        std::vector<uint8_t> in = noInput ? std::vector<uint8_t>() : BytesFromHex(row.in.c_str());
        ASSERT_TRUE(noInput || in.size() == row.inSize);
        std::vector<uint8_t> out(row.outSize);
        uint32_t returned = 0;
        const void* input = noInput ? nullptr : in.data();
        void* output = row.outSize != 0 ? out.data() : nullptr;
        EXPECT_EQ(host.Control(7, row.code, input, row.inSize, output, row.outSize, &returned), status::kOk);

        // Forwarded as given, answered as the host answered.
        EXPECT_EQ(inner->seen.in, input);
        EXPECT_EQ(inner->seen.inSize, row.inSize);
        EXPECT_EQ(inner->seen.out, output);
        EXPECT_EQ(inner->seen.outSize, row.outSize);
        EXPECT_EQ(inner->seen.returned, &returned);
        EXPECT_EQ(returned, row.returned);

        const std::vector<TracedCommand> commands = sink->Commands();
        ASSERT_EQ(commands.size(), 1u);
        TracedCommand command = commands[0];
        command.start = command.elapsed = {};
        EXPECT_EQ(TraceText(command), row.line);
        EXPECT_LE(command.sense.size(), 32u);
    }
}

} // namespace
} // namespace veldrane
