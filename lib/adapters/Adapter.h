// The base of the per-port adapter objects. It holds what every family needs
// (device handle, transfer buffer, per-bus target maps, name and identifiers)
// and the virtual operations through which the library talks to a device. The
// base itself stands for a port of unknown family: it opens nothing and
// refuses every device command with status::kBadDevice.
#pragma once

#include "adapters/AdapterContext.h"
#include "adapters/BusTargetMap.h"
#include "adapters/DeviceHandle.h"
#include "common/Status.h"
#include "scsi/CommandBlocks.h"
#include "scsi/SenseData.h"
#include "scsi/StandardInquiry.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace veldrane {

constexpr uint32_t kMaxBusMaps = 8;
constexpr uint32_t kTargetsPerBus = 16;
constexpr uint32_t kBufferHeaderSize = 160;
constexpr uint32_t kDefaultBufferCapacity = 0x8000;
constexpr uint32_t kUnknownInitiatorId = 255;
// The standard INQUIRY data that InquiryProbe asks for and leaves in the data area.
constexpr uint8_t kProbeInquiryLength = 240;

// SMART states, as QuerySmart and the SMART state export answer them.
constexpr uint32_t kSmartNoAnswer = 0;
constexpr uint32_t kSmartNoFailure = 1;
constexpr uint32_t kSmartFailurePredicted = 2;

constexpr uint32_t kHazardNone = 0;
constexpr uint32_t kHazardSet = 1;
constexpr uint32_t kHazardUnknown = 9;

// The result of a data-out command whose data phase asked for `asked` bytes
// and whose reply (of which `returned` bytes came back) holds the count of
// bytes that moved: a little-endian field of countWidth bytes (2 or 4) at
// countOffset. A device that answered GOOD but took fewer bytes than asked did
// not receive its data: the command fails with status::kIoDevice. A count
// equal to or above the request leaves the result, and so does a reply that
// stops short of its count (the field is then as the request had it).
Status DataOutResult(Status result, uint32_t asked, const uint8_t* reply, uint32_t returned, uint32_t countOffset,
                     uint32_t countWidth);

class Adapter {
public:
    Adapter(const AdapterContext& context, uint32_t port, uint32_t transferSize);
    virtual ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    virtual uint32_t GetHazard();
    virtual Status Open();
    virtual Status Close();
    virtual Status ProbeTarget(uint8_t channel, uint8_t target);
    virtual Status ReleaseTarget();
    virtual uint8_t* GetBuffer(uint32_t allocate);
    // Where the sense data of the last command lies and how long it is; false
    // when the adapter has no area for it yet.
    virtual bool GetControllerData(uint8_t** data, uint32_t* length);
    virtual Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength);
    // Every family answers status::kIoDevice for a command out that the device
    // answered GOOD but took in part (DataOutResult).
    virtual Status CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength);
    virtual Status QuerySmart(uint8_t channel, uint8_t target, uint32_t* state);

    // Copies text (none: the port's driver name) into the name, cut to 63.
    void SetName(const char* text);
    // The name into destination, bounded by length and zero-padded.
    void GetName(char* destination, uint32_t length);
    // Sends the probe INQUIRY; falls back to the port's cached inquiry data
    // when the target has no host path of its own. After status::kOk the
    // INQUIRY data is in the data area.
    Status InquiryProbe(uint8_t channel, uint8_t target);
    // The INQUIRY data InquiryProbe left in the data area: the bytes it asked
    // for, at most the area's size (zeros where the device sent less). None
    // without a data area.
    std::optional<StandardInquiry> ProbedInquiry();
    // CommandIn for a reply read afterwards from the data area: the area is
    // cleared first for the bytes the command may return, so whatever the
    // device leaves unwritten reads as zero, never as an earlier reply.
    // status::kNotEnoughMemory without a data area.
    Status CommandForReply(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength);
    // The commands of the library's own sequences (inventory, maintenance,
    // diagnostics) go through these two; a caller's raw command goes straight
    // to CommandForReply or CommandOut and sees exactly what the device said.
    // Unit attention: a command answered CHECK CONDITION with a current UNIT
    // ATTENTION (after a power-on or reset, changed mode parameters, changed
    // microcode) was not carried out, so it is sent exactly once more with the
    // same bytes (and, out, the same data area); the second answer stands,
    // whatever it is. A deferred error is not this command's and is not
    // re-sent. SequenceIn clears the data area like CommandForReply before
    // each send.
    Status SequenceIn(uint8_t channel, uint8_t target, const Cdb& cdb);
    Status SequenceOut(uint8_t channel, uint8_t target, const Cdb& cdb);
    // The sense data of the last command, as GetControllerData keeps it.
    SenseData LastSense();
    // Scans every bus; anyNew is set when a bus found a target new since its
    // previous scan. A bus whose scan fails keeps its last masks.
    void ScanBuses(bool* anyNew);
    // The map of bus b, or none.
    BusTargetMap* BusMap(uint32_t bus) const { return bus < kMaxBusMaps ? buses_[bus].get() : nullptr; }

    uint32_t BusCount() const { return busCount_; }
    void SetBusCount(uint32_t count) { busCount_ = count; }
    uint32_t MaxTargets() const { return maxTargets_; }
    uint32_t InitiatorIdValue() const { return initiatorId_; }
    uint32_t PortNumber() const { return portNumber_; }
    uint32_t AdapterClassValue() const { return adapterClass_; }
    uint32_t ModelCode() const { return modelCode_; }
    void SetModelCode(uint32_t code) { modelCode_ = code; }
    uint32_t TransferSize() const { return transferSize_; }
    uint32_t BufferCapacity() const { return bufferCapacity_; }
    const char* Name() const { return name_; }
    const AdapterContext& Context() const { return context_; }

protected:
    // The raw transfer buffer (header and data area), or none.
    uint8_t* RawBuffer() const { return buffer_; }
    // Creates the raw buffer of bufferCapacity + headerSize bytes when
    // missing; none when memory cannot be obtained.
    uint8_t* EnsureRawBuffer(uint32_t headerSize);
    // GetControllerData of a raw buffer that holds the sense area at offset,
    // with the length senseLength reads from the raw buffer: true with the
    // outputs filled (each when given), false without a buffer.
    bool SenseArea(uint8_t** data, uint32_t* length, uint32_t offset, uint32_t (*senseLength)(const uint8_t* raw));
    // What every family checks of a caller's command before it builds a
    // request, in this order, with nothing sent: a data area (allocated for a
    // command in; a command out sends what the caller put there), else
    // status::kNotEnoughMemory; a block of 1 to maxCdbLength bytes, else
    // status::kBadArgument; the family's own refusal of the address
    // (addressRefusal, status::kOk for a family that takes any); a transfer
    // that fits the data area, else status::kDataTooLong. status::kOk with
    // the transfer's length in *length.
    Status CheckCallerCommand(const uint8_t* cdb, uint32_t cdbLength, uint32_t maxCdbLength, bool dataIn,
                              Status addressRefusal, uint32_t* length);

    const AdapterContext context_;
    DeviceHandle handle_;
    uint32_t busCount_ = 0;
    uint32_t maxTargets_ = kTargetsPerBus;
    uint32_t initiatorId_ = kUnknownInitiatorId;
    uint32_t portNumber_;
    uint32_t adapterClass_ = 0;
    uint32_t modelCode_ = 0;
    std::unique_ptr<BusTargetMap> buses_[kMaxBusMaps];
    uint32_t opened_ = 0;
    uint32_t transferSize_;
    uint8_t* buffer_ = nullptr;
    uint32_t bufferCapacity_ = kDefaultBufferCapacity;
    char name_[64] = {};

private:
    Status SequenceCommand(uint8_t channel, uint8_t target, const Cdb& cdb, bool dataIn);
};

} // namespace veldrane
