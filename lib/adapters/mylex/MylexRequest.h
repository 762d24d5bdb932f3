// Building and reading the Mylex controllers' requests (their layout:
// windows/MylexRequests.h). Plain functions over the bytes of a request
// buffer.
#pragma once

#include "windows/MylexRequests.h"

#include <cstddef>
#include <cstdint>

namespace veldrane {

using MylexDeviceRequest = win::mylex::DeviceRequest;
using MylexControllerRequest = win::mylex::ControllerRequest;

constexpr uint32_t kMylexRequestLength = sizeof(MylexDeviceRequest); // where the data area starts
constexpr uint32_t kMylexControllerLength = sizeof(MylexControllerRequest);
constexpr uint32_t kMylexCdbRoom = sizeof(MylexDeviceRequest::cdb);
constexpr uint32_t kMylexSenseRoom = sizeof(MylexDeviceRequest::sense);
constexpr uint32_t kMylexSenseOffset = offsetof(MylexDeviceRequest, sense);
constexpr uint32_t kMylexControllerDataRoom = win::mylex::kDataRoom;
constexpr uint8_t kMylexDeviceCommand = win::mylex::kDeviceCommand;
constexpr uint8_t kMylexDataIn = win::mylex::kDataIn;
constexpr uint8_t kMylexDataOut = win::mylex::kDataOut;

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
