/*
 * Holds what the adapter kinds share: one lazily allocated buffer, the target maps of the buses,
 * and the sending of commands. The buffer starts with a header, and the data area follows it.
 * Internal sequences go through SequenceCommand, which clears the reply area for data-in, sends
 * through CommandIn or CommandOut, and consults the sense data before one possible repeat.
 * CommandIn, CommandOut, Open and Close only refuse here, so a working adapter supplies its own.
 * Since commands share the buffer, a reply or its sense data must be read before the next command.
 */
#include "adapters/Adapter.h"

#include "common/Allocator.h"
#include "common/Bytes.h"
#include "common/Status.h"
#include "common/Text.h"
#include "ports/PortTable.h"
#include "scsi/CommandBlocks.h"
#include "scsi/Layout.h"

#include <cstring>
#include <new>

namespace veldrane {

namespace {
constexpr uint32_t kMinTransferSize = 512;
constexpr uint32_t kControllerDataOffset = 64;
constexpr uint32_t kControllerDataLengthByte = 20;
} // namespace

// Turns a success that moved too little into an I/O error: with 4096 bytes asked and a count of
// 2048 in the reply, the result is kIoDevice. A failure passes through unchanged, as does a
// success whose count cannot be read.
Status DataOutResult(Status result, uint32_t asked, const uint8_t* reply, uint32_t returned, uint32_t countOffset,
                     uint32_t countWidth)
{
    if (result != status::kOk || reply == nullptr) return result;
    // The sum is taken in 64 bits; in 32 bits an offset near the maximum would wrap and pass the
    // test.
    if (uint64_t{countOffset} + countWidth > returned) return result;
    uint32_t moved = 0;
    if (countWidth == sizeof(uint16_t)) {
        moved = ReadLe16(reply + countOffset);
    } else if (countWidth == sizeof(uint32_t)) {
        moved = ReadLe32(reply + countOffset);
    } else {
        return result;
    }
    return moved < asked ? Status(status::kIoDevice) : result;
}

Adapter::Adapter(const AdapterContext& context, uint32_t port, uint32_t transferSize)
    : context_(context), handle_(context.host), portNumber_(port)
{
    uint32_t size = transferSize < kMinTransferSize ? kMinTransferSize : transferSize;
    // Rounds up to a multiple of 512: 1000 becomes 1024, 49152 stays, and 0 has already been
    // raised to 512.
    transferSize_ = (size + kMinTransferSize - 1) / kMinTransferSize * kMinTransferSize;
    SetName(nullptr);

    uint32_t id = context_.ports.InitiatorId(port);
    PortRecord record;
    uint32_t buses = context_.ports.GetPortRecord(port, &record) ? record.busCount : 0;
    initiatorId_ = id;
    if (id == kNoInitiatorId) {
        // A single-bus port without an initiator id is treated as having no bus.
        if (buses == 1) buses = 0;
        initiatorId_ = kUnknownInitiatorId;
    }
    uint32_t created = 0;
    for (; created < buses && created < kMaxBusMaps; ++created) {
        if (!context_.memory.MayAllocate()) break;
        // The adapter is still under construction, so a virtual call made on it now would not
        // reach a derived class.
        BusTargetMap* map = new (std::nothrow) BusTargetMap(*this, static_cast<int32_t>(created));
        if (map == nullptr) break;
        buses_[created].reset(map);
    }
    // Counts the maps built, not the buses reported. The loop stops at the first failure, so the
    // maps fill indexes 0 to busCount_ - 1 without gaps.
    busCount_ = created;
    adapterClass_ = record.adapterClass;
}

Adapter::~Adapter()
{
    static_cast<void>(handle_.Close()); // nothing to report from here
    // The block came from this allocator and must go back to it, not to delete.
    if (buffer_) context_.memory.Release(buffer_);
    buffer_ = nullptr;
    for (auto& map : buses_) map.reset();
}

uint32_t Adapter::GetHazard() { return kHazardNone; }
Status Adapter::Open() { return status::kBadDevice; }
Status Adapter::Close() { return status::kBadDevice; }
Status Adapter::ProbeTarget(uint8_t channel, uint8_t target) { return InquiryProbe(channel, target); }
Status Adapter::ReleaseTarget() { return status::kOk; }

uint8_t* Adapter::EnsureRawBuffer(uint32_t headerSize)
{
    // The first successful call fixes the size; later calls get the same block whatever headerSize
    // they pass. After a failure the next call tries again.
    if (buffer_ == nullptr) {
        void* block = nullptr;
        if (context_.memory.Allocate(bufferCapacity_ + headerSize, &block) == status::kOk)
            buffer_ = static_cast<uint8_t*>(block);
    }
    return buffer_;
}

uint8_t* Adapter::GetBuffer(uint32_t allocate)
{
    // With allocate 0 this only looks: the result is null until something has allocated the
    // buffer.
    if (allocate) EnsureRawBuffer(kBufferHeaderSize);
    return buffer_ ? buffer_ + kBufferHeaderSize : nullptr;
}

bool Adapter::SenseArea(uint8_t** data, uint32_t* length, uint32_t offset, uint32_t (*senseLength)(const uint8_t* raw))
{
    if (buffer_ == nullptr) return false;
    // The offset counts from the start of the raw block, header included, not from the data area.
    // Without a buffer the outputs stay untouched.
    if (data) *data = buffer_ + offset;
    if (length) *length = senseLength(buffer_);
    return true;
}

bool Adapter::GetControllerData(uint8_t** data, uint32_t* length)
{
    return SenseArea(data, length, kControllerDataOffset,
                     [](const uint8_t* raw) -> uint32_t { return raw[kControllerDataLengthByte]; });
}

Status Adapter::CommandIn(uint8_t, uint8_t, const uint8_t*, uint32_t) { return status::kBadDevice; }
Status Adapter::CommandOut(uint8_t, uint8_t, const uint8_t*, uint32_t) { return status::kBadDevice; }

Status Adapter::QuerySmart(uint8_t, uint8_t, uint32_t* state)
{
    if (state) *state = 0;
    return status::kOk;
}

void Adapter::SetName(const char* text)
{
    CopyTerminated(name_, sizeof name_, text ? text : "");
    if (text == nullptr) {
        uint32_t adapterClass = 0;
        char driver[80];
        char vendor[20];
        context_.ports.GetPortNames(portNumber_, &adapterClass, driver, vendor);
        CopyTerminated(name_, sizeof name_, driver);
    }
}

void Adapter::GetName(char* destination, uint32_t length)
{
    // An empty name is looked up again, so setting "" brings the port's driver name back at the
    // next call.
    if (name_[0] == 0) SetName(nullptr);
    CopyTerminated(destination, length, name_);
}

Status Adapter::InquiryProbe(uint8_t channel, uint8_t target)
{
    uint8_t* data = GetBuffer(1);
    Status result = SequenceIn(channel, target, InquiryCdb(kProbeInquiryLength));
    if (result == status::kOk) {
        // Usable data names at least a type, a version, a format or a vendor:
        // whole bytes, flags of byte 3 included, whatever the additional
        // length says.
        namespace field = scsi::inquiry;
        const bool usable = data && (data[field::kPeripheral] || data[field::kVersion] ||
                                     data[field::kResponseFormat] || data[field::kVendor]);
        if (!usable) return status::kNoInquiryData;
    }
    // The adapter cannot address this device, so the port's cached INQUIRY data is used instead.
    // It lands in the same buffer, where ProbedInquiry finds it either way.
    if (result == status::kNotMapped || result == status::kNotReachable) {
        if (data == nullptr) return status::kNotEnoughMemory;
        result =
            ReadCachedInquiry(context_.host, context_.memory, portNumber_, channel, target, data, kProbeInquiryLength);
    }
    return result;
}

std::optional<StandardInquiry> Adapter::ProbedInquiry()
{
    const uint8_t* data = GetBuffer(0);
    if (data == nullptr) return std::nullopt;
    return ReadStandardInquiry(data, kProbeInquiryLength < bufferCapacity_ ? kProbeInquiryLength : bufferCapacity_);
}

Status Adapter::CheckCallerCommand(const uint8_t* cdb, uint32_t cdbLength, uint32_t maxCdbLength, bool dataIn,
                                   Status addressRefusal, uint32_t* length)
{
    // Data-out does not allocate: the caller's data must already be in the buffer. The command is
    // checked before the address refusal is reported, and before DataPhaseLength reads it.
    if (GetBuffer(dataIn ? 1 : 0) == nullptr) return status::kNotEnoughMemory;
    if (cdb == nullptr || cdbLength == 0 || cdbLength > maxCdbLength) return status::kBadArgument;
    if (addressRefusal != status::kOk) return addressRefusal;
    *length = DataPhaseLength(cdb, cdbLength);
    return *length > bufferCapacity_ ? status::kDataTooLong : status::kOk;
}

Status Adapter::CommandForReply(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    uint8_t* data = GetBuffer(1);
    if (data == nullptr) return status::kNotEnoughMemory;
    const uint32_t length = DataPhaseLength(cdb, cdbLength);
    // Clears the expected reply, so that after a short transfer the old bytes of an earlier
    // command are not taken for data.
    std::memset(data, 0, length < bufferCapacity_ ? length : bufferCapacity_);
    return CommandIn(channel, target, cdb, cdbLength);
}

Status Adapter::SequenceIn(uint8_t channel, uint8_t target, const Cdb& cdb)
{
    return SequenceCommand(channel, target, cdb, true);
}

Status Adapter::SequenceOut(uint8_t channel, uint8_t target, const Cdb& cdb)
{
    return SequenceCommand(channel, target, cdb, false);
}

Status Adapter::SequenceCommand(uint8_t channel, uint8_t target, const Cdb& cdb, bool dataIn)
{
    const auto send = [&] {
        return dataIn ? CommandForReply(channel, target, cdb.bytes.data(), cdb.length)
                      : CommandOut(channel, target, cdb.bytes.data(), cdb.length);
    };
    const Status result = send();
    if (result != scsi::kCheckCondition) return result;
    const SenseData sense = LastSense();
    // A unit attention reports an event such as a reset, not a fault of this command, so it is
    // worth repeating. Deferred sense belongs to an earlier command. The second result stands,
    // even if it is another unit attention.
    const bool unitAttention = !sense.deferred && sense.key == scsi::sense::kUnitAttention;
    return unitAttention ? send() : result;
}

SenseData Adapter::LastSense()
{
    uint8_t* sense = nullptr;
    uint32_t length = 0;
    if (!GetControllerData(&sense, &length)) return {};
    return ReadSenseData(sense, length);
}

void Adapter::ScanBuses(bool* anyNew)
{
    bool found = false;
    for (uint32_t bus = 0; bus < busCount_ && bus < kMaxBusMaps; ++bus) {
        BusTargetMap* map = buses_[bus].get();
        if (map == nullptr) continue;
        uint16_t newMask = 0;
        // A bus that fails to scan is passed over, and the others are still scanned.
        if (map->Scan(&newMask) == status::kOk && newMask != 0) found = true;
    }
    if (anyNew) *anyNew = found;
}

} // namespace veldrane
