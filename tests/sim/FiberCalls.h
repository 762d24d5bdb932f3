// Pass-through calls to the simulated fiber-channel disk array for its tests:
// the array of kMachine, one call sent as the library sends it, and what
// came back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/DownloadSteps.h"
#include "support/Hex.h"

namespace veldrane::sim::testing {

using ::veldrane::testing::BytesFromHex;
using ::veldrane::testing::Hex;

inline constexpr uint32_t kPassThrough = 0x4D004;
inline constexpr uint32_t kDataOffset = 64; // behind the block and its 20 sense bytes
inline const char* const kPort = "\\\\.\\SCSI0:";

// Port 0: the array. Members: channel 0 target 0 (revision A001, 1000 blocks,
// a log page and a mode page), channel 1 target 2 (revision B001). The drive
// table lists channel 1 target 5 as well, which has no disk. Its two logical
// drives are the host's disks 0 and 1. Port 1: a plain SCSI disk.
inline const std::string kMachine = R"({"ports": [
  {"driver": "vestak", "initiatorId": 7,
   "controller": {"family": "fiber", "modelCode": 16909060, "firmware": {"major": 3, "minor": 12}, "memoryMB": 128,
     "members": [
       {"channel": 0, "target": 0, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT", "revision": "A001",
        "inquiryLength": 36, "capacityBlocks": 1000,
        "logPages": {"0x2F": "2F 00 00 08 00 00 03 04 00 00 28 00"},
        "modePages": {"0x01": "01 0A 80 08 00 00 00 00 08 00 FF FF"}},
       {"channel": 1, "target": 2, "type": "disk", "vendor": "VENDOR", "product": "PRODUCT", "revision": "B001",
        "inquiryLength": 36, "capacityBlocks": 3000}],
     "logicalDrives": [
       {"raidType": 5, "groups": [[{"channel": 0, "target": 0}, {"channel": 1, "target": 2},
                                   {"channel": 1, "target": 5, "blocks": 5000}]]},
       {"state": 5, "raidType": 6, "groups": [[{"channel": 1, "target": 2}, {"channel": 0, "target": 0}],
                                              [{"channel": 1, "target": 5}, {"channel": 0, "target": 0,
                                                "blocks": 70000}]]}]},
   "buses": [{"devices": [
     {"target": 0, "type": "disk", "vendor": "VESTAK", "product": "LD0", "revision": "3.12", "inquiryLength": 36,
      "capacityBlocks": 2000},
     {"target": 1, "type": "disk", "vendor": "VESTAK", "product": "LD1", "revision": "3.12", "inquiryLength": 36,
      "capacityBlocks": 1000}]}]},
  {"driver": "aic78xx", "buses": [{"devices": [{"target": 0, "type": "disk", "inquiryLength": 36}]}]}]})";

// One pass-through as the library sends it to the array: the CDB field
// holds cdb (up to 16 bytes) and CdbLength says cdbLength; data out when
// given, else room for dataIn bytes.
struct Sent {
    ByteVector cdb;
    ByteVector dataOut;
    uint32_t dataIn = 0;
    uint8_t cdbLength = 10;
    std::string path = kPort;
    uint8_t pathId = 0;
    uint8_t targetId = 0;
};

struct Answer {
    Status result;
    uint8_t status = 0;
    ByteVector sense;
    ByteVector data;    // the data in the reply's DataTransferLength covers
    uint32_t moved = 0; // its DataTransferLength
    ByteVector logged;  // the command bytes the log keeps
};

inline Answer Send(Machine& machine, const Sent& sent)
{
    PassThroughFields fields{sent.cdb, 1, sent.dataIn, sent.pathId, sent.targetId};
    uint32_t outSize = kDataOffset + sent.dataIn;
    if (!sent.dataOut.empty()) {
        fields.dataIn = 0;
        fields.length = static_cast<uint32_t>(sent.dataOut.size());
        outSize = kDataOffset;
    }
    ByteVector in = PassThroughBlock(fields);
    in[6] = sent.cdbLength;
    if (!sent.dataOut.empty()) {
        in.resize(kDataOffset, 0);
        in.insert(in.end(), sent.dataOut.begin(), sent.dataOut.end());
    }
    machine.ClearLog();
    Reply reply = CallDevice(machine, sent.path, kPassThrough, in, outSize);
    Answer answer;
    answer.result = reply.result;
    const std::vector<Request> log = machine.Log();
    if (log.size() == 3) answer.logged = log[1].command;
    if (!answer.result.Ok()) return answer;
    answer.status = reply.out[2];
    answer.sense.assign(reply.out.begin() + 44, reply.out.begin() + 44 + reply.out[7]);
    answer.moved = GetLe32(reply.out, 12);
    if (sent.dataOut.empty()) {
        const uint32_t shown = std::min(answer.moved, sent.dataIn);
        answer.data.assign(reply.out.begin() + kDataOffset, reply.out.begin() + kDataOffset + shown);
    }
    return answer;
}

inline ByteVector Vendor(const char* hex) { return BytesFromHex(hex); }

// The first count bytes of bytes.
inline ByteVector Head(const ByteVector& bytes, size_t count)
{
    return ByteVector(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// The status of an answer and its sense: CHECK CONDITION with sense, else GOOD.
inline void ExpectSense(const Answer& answer, const ByteVector& sense)
{
    EXPECT_EQ(answer.status, sense.empty() ? 0 : 2);
    EXPECT_EQ(Hex(answer.sense), Hex(sense));
}

} // namespace veldrane::sim::testing
