// The requests of the AMI controllers' port driver (windows/AmiRequests.h) as
// plain functions over the bytes of a buffer: the pass-through of a command
// descriptor block in the 96-byte header of the adapter's transfer buffer, the
// configuration commands in the 36 bytes in front of their reply, and what may
// be read of either once the driver has answered.
#pragma once

#include <cstdint>

namespace veldrane {

struct AmiCommand {
    bool dataIn = true;
    uint8_t channel = 0;
    uint8_t target = 0;
    const uint8_t* cdb = nullptr;
    uint32_t cdbLength = 0;   // 1..10
    uint32_t dataAddress = 0; // bus address of the data area
    uint32_t dataLength = 0;  // the command's transfer length
    uint32_t requestSize = 0; // bytes that travel each way, header included
};

// Zeroes the 96 bytes at raw and fills the pass-through: the header's length
// covers requestSize, status AAh, request sense, the time-out class of FORMAT
// UNIT sent in (3) and WRITE BUFFER sent out (2), a sense area of 32 bytes.
void BuildAmiPassThrough(uint8_t* raw, const AmiCommand& command);

// After the driver answered returned bytes of the pass-through at raw: bounds
// its sense length by the sense area and by what came back, and gives the
// completion status, AAh when the status byte did not come back.
uint8_t SettleAmiPassThrough(uint8_t* raw, uint32_t returned);

// The sense bytes of the last pass-through, at most 32.
uint32_t AmiSenseLength(const uint8_t* raw);

// Zeroes the 36 bytes at buffer and fills the configuration command of a
// buffer of size bytes; sub-command 0 for none.
void BuildAmiConfigRequest(uint8_t* buffer, uint32_t size, uint8_t command, uint8_t subCommand);

// The completion status of a request of which returned bytes came back, AAh
// when the status byte was not among them.
uint8_t AmiReturnedStatus(const uint8_t* buffer, uint32_t returned);

} // namespace veldrane
