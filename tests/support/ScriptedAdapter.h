// An adapter whose device commands are answered from a table, so the base
// class's scans and probes can be tested without a family's transport. It
// records every command it was asked to send.
#pragma once

#include "adapters/Adapter.h"

#include <cstdint>
#include <map>
#include <vector>

namespace veldrane::testing {

struct ScriptedAnswer {
    Status status;             // what CommandIn returns
    std::vector<uint8_t> data; // copied to the data area on success
};

struct SentCommand {
    uint8_t channel;
    uint8_t target;
    std::vector<uint8_t> cdb;
};

class ScriptedAdapter : public Adapter {
public:
    using Adapter::Adapter;

    // Answer for (channel, target); targets without one answer `otherwise`.
    void Answer(uint8_t channel, uint8_t target, ScriptedAnswer answer) { answers_[{channel, target}] = answer; }
    Status otherwise = status::kDirectAccessHandle;

    Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;

    std::vector<SentCommand> sent;

private:
    std::map<std::pair<uint8_t, uint8_t>, ScriptedAnswer> answers_;
};

// Standard INQUIRY data of `length` bytes for a device of the given type.
std::vector<uint8_t> InquiryData(uint8_t deviceType, const char* vendor, const char* product, std::size_t length = 36);

} // namespace veldrane::testing
