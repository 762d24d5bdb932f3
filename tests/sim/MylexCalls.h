// Miniport requests to the simulated Mylex controller for its tests, laid out
// by hand as the controller's request format places each field: the 28-byte
// SRB_IO_CONTROL header, the request, and for a device request its data area
// at byte 148 whose bus address the request carries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/DeviceTestCalls.h"

namespace veldrane::sim::testing {

inline constexpr uint32_t kMiniport = 0x4D008;
inline constexpr uint32_t kRequestLength = 148; // the data area's offset
inline constexpr uint32_t kControllerLength = 60;

// Fields of a direct device request (command 4).
struct DeviceRequest {
    uint8_t address = 0; // channel << 4 | target
    uint8_t direction = 0x81;
    ByteVector cdb;
    uint16_t transfer = 0;
    ByteVector dataOut; // the data area's bytes; zeros up to transfer when shorter
};

// A block of size bytes (at least 28) that starts with the 28-byte header:
// length 28, signature zero, time-out, control code 0, return code 0, the
// bytes behind the header. Made at its full size: growing a 28-byte header
// instead trips GCC 12's false -Warray-bounds in the release build.
inline ByteVector SrbBlock(std::size_t size, uint32_t timeout, uint32_t length)
{
    ByteVector block(size, 0);
    PutLe32(block, 0, 28);
    PutLe32(block, 12, timeout);
    PutLe32(block, 24, length);
    return block;
}

// A device request with its data area; the data address is left 0 (Call
// fills it in).
inline ByteVector DeviceBlock(const DeviceRequest& r)
{
    ByteVector block = SrbBlock(kRequestLength + r.transfer, 60, r.transfer + 120u);
    block[44] = 4;
    block[60] = r.address;
    block[61] = r.direction;
    block[62] = static_cast<uint8_t>(r.transfer);
    block[63] = static_cast<uint8_t>(r.transfer >> 8);
    block[68] = static_cast<uint8_t>(r.cdb.size());
    block[69] = 64;
    for (size_t i = 0; i < r.cdb.size() && i < 12; ++i) block[70 + i] = r.cdb[i];
    for (size_t i = 0; i < r.dataOut.size() && i < r.transfer; ++i) block[kRequestLength + i] = r.dataOut[i];
    return block;
}

// A controller request with its data.
inline ByteVector ControllerBlock(uint8_t command, const ByteVector& data)
{
    ByteVector block = SrbBlock(kControllerLength + data.size(), 5, static_cast<uint32_t>(data.size()) + 32);
    block[44] = command;
    std::copy(data.begin(), data.end(), block.begin() + kControllerLength);
    return block;
}

// Sends block on the port's path with outSize bytes of output (its own size
// when 0). A device request's data address becomes the bus address of its
// data area unless addressed says it already carries one.
inline Reply CallMiniport(Machine& machine, ByteVector& block, uint32_t outSize = 0, bool addressed = false)
{
    if (block.size() >= kRequestLength && block[44] == 4 && !addressed) {
        PutLe32(block, 64, machine.ToBusAddress(block.data() + kRequestLength));
    }
    return CallDevice(machine, "\\\\.\\SCSI0:", kMiniport, block,
                      outSize != 0 ? outSize : static_cast<uint32_t>(block.size()));
}

inline uint16_t StatusOf(const Reply& reply) { return static_cast<uint16_t>(reply.out[32] | (reply.out[33] << 8)); }

// The sense the reply's sense length covers.
inline ByteVector SenseOf(const Reply& reply)
{
    return ByteVector(reply.out.begin() + 82, reply.out.begin() + 82 + reply.out[69]);
}

} // namespace veldrane::sim::testing
