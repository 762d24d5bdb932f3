// Commands sent one after another to one simulated device through the host's
// pass-through, with the virtual clock moved before each: what came back is
// compared with what the step expects, and the command bytes that reached the
// device with what the step sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/DeviceTestCalls.h"

namespace veldrane::sim::testing {

struct Step {
    Step(const char* what_, uint64_t advance_, ByteVector cdb_, ByteVector dataOut_, uint32_t dataIn_, uint8_t status_,
         ByteVector sense_, std::optional<ByteVector> data_ = std::nullopt)
        : what(what_), advance(advance_), cdb(std::move(cdb_)), dataOut(std::move(dataOut_)), dataIn(dataIn_),
          status(status_), sense(std::move(sense_)), data(std::move(data_))
    {
    }

    const char* what;
    uint64_t advance; // milliseconds the clock moves before the command
    ByteVector cdb;
    ByteVector dataOut; // sent as data out when not empty
    uint32_t dataIn;    // room for data in
    uint8_t status;
    ByteVector sense;               // the sense data expected; empty for none
    std::optional<ByteVector> data; // the data expected in; not looked at when absent
};

// Fixed-format sense data as the standard lays it out.
inline ByteVector Sense(uint8_t key, uint8_t asc, uint8_t ascq = 0)
{
    return {0x70, 0, key, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, ascq, 0, 0, 0, 0};
}

// The same with a valid progress indication in the sense key specific bytes.
inline ByteVector Progress(uint8_t key, uint8_t asc, uint8_t ascq, uint16_t progress)
{
    ByteVector sense = Sense(key, asc, ascq);
    sense[15] = 0x80;
    sense[16] = static_cast<uint8_t>(progress >> 8);
    sense[17] = static_cast<uint8_t>(progress);
    return sense;
}

inline void RunSteps(Machine& machine, const std::string& path, const std::vector<Step>& steps)
{
    constexpr uint32_t kDataOffset = 64; // behind the block and its 20 sense bytes
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        machine.AdvanceMilliseconds(step.advance);
        machine.ClearLog();
        PassThroughFields fields{step.cdb, 1, step.dataIn};
        ByteVector in;
        uint32_t outSize = kDataOffset + step.dataIn;
        if (!step.dataOut.empty()) {
            fields.dataIn = 0;
            fields.length = static_cast<uint32_t>(step.dataOut.size());
            in = PassThroughBlock(fields);
            in.resize(kDataOffset, 0);
            in.insert(in.end(), step.dataOut.begin(), step.dataOut.end());
            outSize = kDataOffset;
        } else {
            in = PassThroughBlock(fields);
        }
        Reply reply = CallDevice(machine, path, 0x4D004, in, outSize);
        ASSERT_EQ(reply.result, status::kOk);
        std::vector<Request> log = machine.Log();
        ASSERT_EQ(log.size(), 3u) << "open, control, close";
        EXPECT_EQ(log[1].command, step.cdb);
        EXPECT_EQ(reply.out[2], step.status);
        EXPECT_EQ(ByteVector(reply.out.begin() + 44, reply.out.begin() + 44 + reply.out[7]), step.sense);
        if (step.data) {
            const uint32_t moved = GetLe32(reply.out, 12);
            ASSERT_LE(moved, step.dataIn);
            EXPECT_EQ(ByteVector(reply.out.begin() + kDataOffset, reply.out.begin() + kDataOffset + moved), *step.data);
        }
    }
}

} // namespace veldrane::sim::testing
