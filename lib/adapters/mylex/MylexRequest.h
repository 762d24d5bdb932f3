// The requests of the Mylex controllers' port driver, carried by the host's
// miniport control call: the host's 28-byte SRB_IO_CONTROL header, then the
// controller's own request, little-endian. A direct device request sends a
// command descriptor block to the device at a channel and target behind the
// controller, its data area following the 148-byte request; a controller
// request sends a command to the controller itself, its data following the
// 60-byte request. Plain functions over the bytes of a request buffer.
#pragma once

#include "windows/Records.h"

#include <cstddef>
#include <cstdint>

namespace veldrane {

#pragma pack(push, 1)

struct MylexDeviceRequest {
    win::SrbIoControl header;
    uint8_t reserved1[4];
    uint16_t status; // out: the controller's completion status
    uint8_t reserved2[10];
    uint8_t command; // kMylexDeviceCommand
    uint8_t reserved3[15];
    uint8_t deviceAddress; // channel in bits 4-7, target in bits 0-3
    uint8_t direction;     // kMylexDataIn or kMylexDataOut
    uint16_t transferLength;
    uint32_t dataAddress; // the data area's bus address
    uint8_t cdbLength;
    uint8_t senseLength; // the sense area's room in; the sense bytes returned out
    uint8_t cdb[12];
    uint8_t sense[64];
    uint8_t reserved4[2];
};

struct MylexControllerRequest {
    win::SrbIoControl header;
    uint8_t reserved1[4];
    uint16_t status; // out: the controller's completion status
    uint8_t reserved2[10];
    uint8_t command;
    uint8_t reserved3[15];
};

#pragma pack(pop)

static_assert(offsetof(MylexDeviceRequest, status) == 32 && offsetof(MylexDeviceRequest, command) == 44);
static_assert(offsetof(MylexDeviceRequest, deviceAddress) == 60 && offsetof(MylexDeviceRequest, dataAddress) == 64);
static_assert(offsetof(MylexDeviceRequest, cdbLength) == 68 && offsetof(MylexDeviceRequest, cdb) == 70);
static_assert(offsetof(MylexDeviceRequest, sense) == 82 && sizeof(MylexDeviceRequest) == 148);
static_assert(offsetof(MylexControllerRequest, command) == 44 && sizeof(MylexControllerRequest) == 60);

constexpr uint32_t kMylexRequestLength = sizeof(MylexDeviceRequest); // where the data area starts
constexpr uint32_t kMylexControllerLength = sizeof(MylexControllerRequest);
constexpr uint32_t kMylexCdbRoom = sizeof(MylexDeviceRequest::cdb);
constexpr uint32_t kMylexSenseRoom = sizeof(MylexDeviceRequest::sense);
constexpr uint32_t kMylexSenseOffset = offsetof(MylexDeviceRequest, sense);
constexpr uint32_t kMylexControllerDataRoom = 4096;
constexpr uint8_t kMylexDeviceCommand = 4;
constexpr uint8_t kMylexDataIn = 0x81;
constexpr uint8_t kMylexDataOut = 0x82;

struct MylexDeviceFields {
    uint8_t channel = 0; // 0..15
    uint8_t target = 0;  // 0..15
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0; // 1..12
    bool dataIn = false;
    uint16_t transferLength = 0;
    uint32_t dataAddress = 0;
};

// Zeroes the 148 bytes of block and fills the device request: header length
// 28, time-out 60, length transferLength + 120, command 4, the address, the
// direction, the sense room 64 and the block. The status word is preset to
// FFFFh, a value no controller answers, so that one the controller left
// unwritten is not taken for GOOD.
void BuildMylexDeviceRequest(uint8_t* block, const MylexDeviceFields& fields);

// Zeroes the 60 bytes of block and fills a controller request: header length
// 28, time-out 5, length dataLength + 32, the command, the status word preset
// as above. The data follow at byte 60.
void BuildMylexControllerRequest(uint8_t* block, uint8_t command, uint32_t dataLength);

// After the control call: the completion status when the returned bytes hold
// a status the controller wrote; false when the reply stopped short of it or
// left it unwritten. Both requests keep it in the same place.
bool MylexReplyStatus(const uint8_t* block, uint32_t returned, uint16_t* status);

// Bounds the reply's sense length by the 64-byte sense area and by the bytes
// returned from its start on (none when the call failed: returned is then 0),
// so that later reads of the sense stay inside what was answered.
void BoundMylexSense(uint8_t* block, uint32_t returned);
// The sense bytes of the last device request, at most 64.
uint32_t MylexSenseLength(const uint8_t* block);

} // namespace veldrane
