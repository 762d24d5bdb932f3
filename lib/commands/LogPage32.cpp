/*
 * Moves the 600-byte area to and from the drive one parameter at a time, through the adapter's
 * shared data area. Reading and writing both first ask LogPage32Present, which sends the supported
 * pages query only if the capability flags leave the question open. A read gathers all parameters
 * before it touches the destination, while a write takes effect parameter by parameter.
 */
#include "commands/LogPage32.h"

#include "capability/CapabilityRecord.h"
#include "commands/DriveData.h"
#include "commands/SupportedPages.h"
#include "common/Bytes.h"
#include "scsi/CommandBlocks.h"
#include "scsi/Layout.h"

#include <algorithm>
#include <cstring>

namespace veldrane {

namespace {

constexpr uint8_t kPage = 0x32;
// One parameter as LOG SENSE returns it and LOG SELECT takes it: the page
// header, the parameter header (its code, control byte 01h, length C8h), then
// the 200-byte value.
constexpr uint32_t kValueOffset = scsi::logpage::kPageHeader + scsi::logpage::kParameterHeader;
constexpr uint32_t kTransferLength = kValueOffset + kLogPage32ParameterBytes;
// The page length field does not count the page header: with 4-byte page and parameter headers, a
// transfer is 208 bytes and this is 204.
constexpr uint32_t kPageLength = kTransferLength - scsi::logpage::kPageHeader;
constexpr uint8_t kParameterControl = 0x01;

} // namespace

Status LogPage32Present(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target)
{
    CapabilityRecord record{};
    const Status lookup = tables.InquireCapabilities(adapter, channel, target, &record);
    // An unidentified drive is not refused here, since the supported pages list can still answer
    // for it.
    if (lookup != status::kOk && lookup != status::kNoCapability) return lookup;
    // The present flag is tested first and so wins if both flags are set.
    if (record.flags & CAP_LOG32_PRESENT) return status::kOk;
    if (record.flags & CAP_LOG32_ABSENT) return status::kScsiNotSupported;
    bool listed = false;
    const Status result = LogPageListed(adapter, channel, target, kPage, &listed);
    if (result != status::kOk) return result;
    return listed ? Status(status::kOk) : Status(status::kScsiNotSupported);
}

Status ReadLogPage32(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target, uint8_t* destination,
                     uint32_t length)
{
    Status result = LogPage32Present(adapter, tables, channel, target);
    if (result != status::kOk) return result;
    // Zeroed so that bytes the data area cannot hold read as zeros. Collecting here also leaves
    // the destination unchanged when a later parameter fails.
    uint8_t area[kLogPage32Bytes] = {};
    for (uint32_t p = 0; p < kLogPage32Parameters; ++p) {
        const Cdb sense =
            LogSenseCdb(LogPageControl::CurrentCumulative, kPage, static_cast<uint16_t>(p), kTransferLength);
        result = adapter.SequenceIn(channel, target, sense);
        if (result != status::kOk) return result;
        uint32_t available = 0;
        const uint8_t* data = ReplyBytes(adapter, kTransferLength, &available);
        // Guards the unsigned subtraction below, which would wrap to a huge count if the area
        // ended before the value.
        if (data != nullptr && available > kValueOffset) {
            const uint32_t n = std::min(available - kValueOffset, kLogPage32ParameterBytes);
            std::memcpy(area + p * kLogPage32ParameterBytes, data + kValueOffset, n);
        }
    }
    const uint32_t n = std::min(length, kLogPage32Bytes);
    if (n != 0) std::memcpy(destination, area, n);
    return status::kOk;
}

Status WriteLogPage32(Adapter& adapter, CapabilityTables& tables, uint8_t channel, uint8_t target,
                      const uint8_t* source, uint32_t count)
{
    Status result = LogPage32Present(adapter, tables, channel, target);
    if (result != status::kOk) return result;
    uint8_t* data = adapter.GetBuffer(1);
    if (data == nullptr) return status::kNotEnoughMemory;
    // Must come before the loop, which clears and fills kTransferLength bytes of the data area.
    if (adapter.BufferCapacity() < kTransferLength) return status::kDataTooLong;
    const uint32_t taken = std::min(count, kLogPage32Bytes);
    // One command block serves all the parameters, because the parameter code travels in the data
    // and not in the command.
    const Cdb select = LogSelectCdb(false, true, LogPageControl::CurrentCumulative, kTransferLength);
    for (uint32_t p = 0; p < kLogPage32Parameters; ++p) {
        // Cleared on each pass, or the previous parameter's value would remain behind a shorter or
        // missing source part.
        std::memset(data, 0, kTransferLength);
        data[scsi::logpage::kPageCode] = kPage;
        WriteBe(data + scsi::logpage::kPageLength, 2, kPageLength);
        uint8_t* parameter = data + scsi::logpage::kPageHeader;
        WriteBe(parameter + scsi::logpage::kParameterCode, 2, p);
        parameter[scsi::logpage::kParameterControl] = kParameterControl;
        parameter[scsi::logpage::kParameterLength] = static_cast<uint8_t>(kLogPage32ParameterBytes);
        const uint32_t from = p * kLogPage32ParameterBytes;
        // With 250 source bytes, parameter 0 takes 200, parameter 1 takes 50 and zeros, and
        // parameter 2 starts at 400 and is sent as zeros alone.
        if (from < taken) {
            std::memcpy(data + kValueOffset, source + from, std::min(taken - from, kLogPage32ParameterBytes));
        }
        result = adapter.SequenceOut(channel, target, select);
        if (result != status::kOk) return result;
    }
    return status::kOk;
}

} // namespace veldrane
