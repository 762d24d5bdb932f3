// The requests of the Mylex RAID controllers' port driver. Both travel through
// IOCTL_SCSI_MINIPORT on the port, behind an SRB_IO_CONTROL header
// (Records.h), in one buffer that goes in and comes back; all fields are
// little-endian.
//
// A direct device request (command 4) sends a command descriptor block to the
// device at a channel and target behind the controller; its data area follows
// the 148-byte request, and the controller reaches it through the 32-bit bus
// address the request carries. A controller request sends a command to the
// controller itself; its data follow the 60-byte request.
#pragma once

#include "windows/Records.h"

#include <cstddef>
#include <cstdint>

namespace veldrane::win::mylex {

#pragma pack(push, 1)

struct DeviceRequest {
    SrbIoControl header;
    uint8_t reserved1[4];
    uint16_t status; // out: the controller's completion status
    uint8_t reserved2[10];
    uint8_t command; // kDeviceCommand
    uint8_t reserved3[15];
    uint8_t deviceAddress; // channel in bits 4-7, target in bits 0-3
    uint8_t direction;     // kDataIn or kDataOut
    uint16_t transferLength;
    uint32_t dataAddress; // the data area's bus address
    uint8_t cdbLength;
    uint8_t senseLength; // the sense area's room in; the sense bytes returned out
    uint8_t cdb[12];
    uint8_t sense[64];
    uint8_t reserved4[2];
};

struct ControllerRequest {
    SrbIoControl header;
    uint8_t reserved1[4];
    uint16_t status; // out: the controller's completion status
    uint8_t reserved2[10];
    uint8_t command;
    uint8_t reserved3[15];
};

#pragma pack(pop)

static_assert(offsetof(DeviceRequest, status) == 32 && offsetof(DeviceRequest, command) == 44);
static_assert(offsetof(DeviceRequest, deviceAddress) == 60 && offsetof(DeviceRequest, dataAddress) == 64);
static_assert(offsetof(DeviceRequest, cdbLength) == 68 && offsetof(DeviceRequest, cdb) == 70);
static_assert(offsetof(DeviceRequest, sense) == 82 && sizeof(DeviceRequest) == 148);
static_assert(offsetof(ControllerRequest, command) == 44 && sizeof(ControllerRequest) == 60);

constexpr uint8_t kDeviceCommand = 4;
constexpr uint8_t kDataIn = 0x81;
constexpr uint8_t kDataOut = 0x82;
// The room for a controller request's data behind its 60 bytes, and for a
// device request's data area behind its 148.
constexpr uint32_t kDataRoom = 4096;

} // namespace veldrane::win::mylex
