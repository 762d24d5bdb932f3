// An adapter whose device answers each command with the next of the given
// replies, so the drive commands and the array configuration read the
// fuzzer's bytes. A reply's first byte is the command's status: 0 puts the
// rest into the data area (as far as the command asks), any other value is
// returned with the rest as the sense data the adapter keeps. An empty reply
// is a good status without data; once the replies are used up every command
// fails with 1.
#pragma once

#include "adapters/Adapter.h"
#include "fuzz/support/Replies.h"

#include <vector>

namespace veldrane::fuzz {

class FuzzAdapter : public Adapter {
public:
    FuzzAdapter(const AdapterContext& context, std::vector<ReplyBytes> replies);

    Status CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;
    Status CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength) override;
    bool GetControllerData(uint8_t** data, uint32_t* length) override;
    Status QuerySmart(uint8_t channel, uint8_t target, uint32_t* state) override;

private:
    Status Answer(const uint8_t* cdb, uint32_t cdbLength, bool dataIn);

    std::vector<ReplyBytes> replies_;
    std::size_t next_ = 0;
    std::vector<uint8_t> sense_;
};

} // namespace veldrane::fuzz
