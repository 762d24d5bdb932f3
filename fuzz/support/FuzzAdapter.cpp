/*
 * Stands in for a device behind the Adapter interface. CommandIn and CommandOut both go through
 * Answer, which takes one reply per command and leaves any sense bytes in sense_, where
 * GetControllerData picks them up. Channel and target are ignored, so only the order of the
 * commands decides which reply each gets.
 */
#include "fuzz/support/FuzzAdapter.h"

#include "scsi/CommandBlocks.h"

#include <algorithm>
#include <cstring>

namespace veldrane::fuzz {

FuzzAdapter::FuzzAdapter(const AdapterContext& context, std::vector<ReplyBytes> replies)
    : Adapter(context, 0, 0xC000), replies_(std::move(replies))
{
}

Status FuzzAdapter::Answer(const uint8_t* cdb, uint32_t cdbLength, bool dataIn)
{
    // Cleared before any return, so a command that succeeds or finds no reply leaves no sense data
    // from an earlier one.
    sense_.clear();
    if (next_ >= replies_.size()) return status::kInvalidFunction;
    const ReplyBytes reply = replies_[next_++];
    if (reply.size == 0) return status::kOk;
    const uint8_t answer = reply.data[0]; // the device's status byte
    const uint8_t* rest = reply.data + 1;
    const std::size_t restSize = reply.size - 1;
    if (answer != 0) {
        sense_.assign(rest, rest + restSize);
        return Status::Device(answer);
    }
    uint8_t* area = GetBuffer(1);
    if (dataIn && area != nullptr && restSize != 0) {
        // The shortest of three lengths wins: a 40-byte reply has 39 bytes after its status, and a
        // command asking for 36 gets 36, or fewer if the buffer is smaller.
        const std::size_t asked = std::min<std::size_t>(DataPhaseLength(cdb, cdbLength), BufferCapacity());
        std::memcpy(area, rest, std::min(restSize, asked));
    }
    return status::kOk;
}

Status FuzzAdapter::CommandIn(uint8_t, uint8_t, const uint8_t* cdb, uint32_t cdbLength)
{
    return Answer(cdb, cdbLength, true);
}

Status FuzzAdapter::CommandOut(uint8_t, uint8_t, const uint8_t* cdb, uint32_t cdbLength)
{
    return Answer(cdb, cdbLength, false);
}

bool FuzzAdapter::GetControllerData(uint8_t** data, uint32_t* length)
{
    *data = sense_.data();
    *length = static_cast<uint32_t>(sense_.size());
    return true;
}

Status FuzzAdapter::QuerySmart(uint8_t, uint8_t, uint32_t* state)
{
    *state = 0;
    return status::kOk;
}

} // namespace veldrane::fuzz
