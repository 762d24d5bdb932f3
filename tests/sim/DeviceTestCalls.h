// Control calls on the simulated machine's device paths, for the device tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/Host.h"
#include "sim/Machine.h"

namespace veldrane::sim::testing {

using ByteVector = std::vector<uint8_t>;

struct Reply {
    Status result;
    uint32_t returned = 0;
    ByteVector out; // the whole output buffer, filled with EEh before the call
};

// Opens path, makes one control call with separate input and output buffers,
// closes the handle again.
inline Reply CallDevice(Machine& machine, const std::string& path, uint32_t code, const ByteVector& in,
                        uint32_t outSize, uint32_t access = kGenericRead | kGenericWrite)
{
    Reply reply;
    Machine::Handle handle = 0;
    reply.result = machine.OpenPath(path.c_str(), access, kShareRead | kShareWrite, kOpenExisting, &handle, nullptr);
    if (!reply.result.Ok()) return reply;
    reply.out.assign(outSize, 0xEE);
    reply.result = machine.Control(handle, code, in.empty() ? nullptr : in.data(), static_cast<uint32_t>(in.size()),
                                   outSize == 0 ? nullptr : reply.out.data(), outSize, &reply.returned);
    EXPECT_EQ(machine.ClosePath(handle), status::kOk);
    return reply;
}

// A 32-bit SCSI_PASS_THROUGH block: Length 44, the address, CdbLength,
// SenseInfoLength, DataIn, DataTransferLength, TimeOutValue 10,
// DataBufferOffset 64, SenseInfoOffset 44, the CDB.
struct PassThroughFields {
    ByteVector cdb;
    uint8_t dataIn = 1;
    uint32_t length = 0;
    uint8_t path = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
    uint8_t senseLength = 20;
    uint32_t dataOffset = 64;
};

inline void PutLe32(ByteVector& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t GetLe32(const ByteVector& bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// A disk behind a controller, at channel 1 target 2, whose first MODE
// SELECT(6) runs with only 2 bytes of its data out and answers GOOD (a short
// transfer): an element of a controller's "members".
inline const std::string kShortTransferMember = R"({"channel": 1, "target": 2, "type": "disk",
  "capacityBlocks": 1000, "faults": [{"opcode": "0x15", "times": 1, "shortTransfer": 2}]})";

inline ByteVector PassThroughBlock(const PassThroughFields& f)
{
    ByteVector block(44, 0);
    block[0] = 44;
    block[3] = f.path;
    block[4] = f.target;
    block[5] = f.lun;
    block[6] = static_cast<uint8_t>(f.cdb.size());
    block[7] = f.senseLength;
    block[8] = f.dataIn;
    PutLe32(block, 12, f.length);
    PutLe32(block, 16, 10);
    PutLe32(block, 20, f.dataOffset);
    PutLe32(block, 24, 44);
    for (size_t i = 0; i < f.cdb.size() && i < 16; ++i) block[28 + i] = f.cdb[i];
    return block;
}

} // namespace veldrane::sim::testing
