// The door to the kernel's SCSI generic driver: opening a generic node and
// sending one command through the SG_IO ioctl. The Linux host reaches devices
// only through this interface, so tests script the kernel's answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace veldrane::linux_host {

enum class SgDirection { None, FromDevice, ToDevice };

struct SgCommand {
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0;
    SgDirection direction = SgDirection::None;
    uint8_t* data = nullptr; // transferLength bytes: read from for ToDevice, written to for FromDevice
    uint32_t transferLength = 0;
    uint8_t* sense = nullptr; // room for senseRoom bytes
    uint8_t senseRoom = 0;
    uint32_t timeoutMilliseconds = 0;
};

// What the driver reported: the fields of struct sg_io_hdr the host reads.
struct SgReply {
    uint8_t status = 0;        // the device's SCSI status byte
    uint8_t senseWritten = 0;  // sb_len_wr: sense bytes the driver wrote
    uint16_t hostStatus = 0;   // DID_* of the host adapter
    uint16_t driverStatus = 0; // DRIVER_* of the mid level
    int32_t residual = 0;      // transfer bytes not moved
    uint32_t milliseconds = 0; // time the command took
};

class SgNode {
public:
    virtual ~SgNode() = default;
    // 0 when the ioctl itself succeeded (the reply then says how the command
    // went), else the errno of the call.
    virtual int Execute(const SgCommand& command, SgReply* reply) = 0;
};

class SgTransport {
public:
    virtual ~SgTransport() = default;
    // Opens the generic node at path for reading and writing: 0 and the node,
    // or the errno of the open.
    virtual int Open(const std::string& path, std::unique_ptr<SgNode>* node) = 0;
    // 0 when this process may open the node at path for reading and writing,
    // else the errno that says why not (EACCES, ENOENT, ...).
    virtual int CheckAccess(const std::string& path) = 0;
};

// The real driver: open(2) with O_RDWR | O_NONBLOCK, ioctl(SG_IO), close(2).
std::shared_ptr<SgTransport> KernelSgTransport();

} // namespace veldrane::linux_host
