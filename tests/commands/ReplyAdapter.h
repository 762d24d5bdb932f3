// An adapter that answers each command from a table, by operation code and, for
// LOG SENSE, page code: for replies the simulated devices never give (a page
// length beyond the reply, short sense data, block descriptors asked away). It
// keeps the command bytes it was sent and the QuerySmart calls.
#pragma once

#include "adapters/Adapter.h"
#include "scsi/CommandBlocks.h"
#include "support/Hex.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace veldrane::testing {

struct Reply {
    Status status;
    std::vector<uint8_t> data;  // written to the data area, as far as the command asks
    std::vector<uint8_t> sense; // the sense data kept for GetControllerData
};

class ReplyAdapter : public Adapter {
public:
    explicit ReplyAdapter(const AdapterContext& context) : Adapter(context, 0, 0xC000) {}

    static uint32_t Key(uint8_t opcode, uint8_t page = 0) { return uint32_t{opcode} << 8 | page; }

    Status CommandIn(uint8_t, uint8_t, const uint8_t* cdb, uint32_t cdbLength) override
    {
        sent.push_back(Hex(cdb, cdbLength));
        const uint8_t page = cdb[0] == 0x4D ? static_cast<uint8_t>(cdb[2] & 0x3F) : 0;
        auto it = replies.find(Key(cdb[0], page));
        if (it == replies.end()) return status::kInvalidFunction;
        const Reply& reply = it->second;
        sense_ = reply.sense;
        uint8_t* area = GetBuffer(1);
        const std::size_t asked = DataPhaseLength(cdb, cdbLength);
        if (!reply.data.empty()) std::memcpy(area, reply.data.data(), std::min(reply.data.size(), asked));
        return reply.status;
    }

    bool GetControllerData(uint8_t** data, uint32_t* length) override
    {
        *data = sense_.data();
        *length = static_cast<uint32_t>(sense_.size());
        return true;
    }

    Status QuerySmart(uint8_t, uint8_t, uint32_t* state) override
    {
        sent.push_back("QuerySmart");
        *state = smartState;
        return smartStatus;
    }

    std::map<uint32_t, Reply> replies;
    uint32_t smartState = 0;
    Status smartStatus;
    std::vector<std::string> sent;

private:
    std::vector<uint8_t> sense_;
};

} // namespace veldrane::testing
