// The vendor array library answering with the fuzzer's bytes: each call with
// a result takes the next of the given replies, whose first byte is the
// call's result (1 is success) and the rest what the call writes; the general
// information call, which has no result, writes its whole reply. The
// container list call's rest is the change stamp and the count (4 bytes each,
// little-endian), then the list. A call writes no more than the room it is
// given and leaves the rest as the caller had it. Opening a controller always
// succeeds and takes no reply. An empty reply, and every call once the
// replies are used up, writes nothing and answers failure (0).
#pragma once

#include "fuzz/support/Replies.h"
#include "host/ArrayLibrary.h"

#include <vector>

namespace veldrane::fuzz {

class FuzzArrayLibrary : public ArrayLibrary {
public:
    void Answer(std::vector<ReplyBytes> replies);
    void Clear();

    uint32_t OpenAdapter(const char* deviceName, uint32_t reserved1, uint32_t version, uint32_t reserved2,
                         ArrayHandle* handle, uint32_t reserved3) override;
    void CloseAdapter(ArrayHandle handle) override;
    void GeneralInformation(ArrayHandle handle, void* record) override;
    uint32_t ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count,
                           void* list) override;
    uint32_t ContainerInfo(ArrayHandle handle, uint32_t reserved, const void* entry, void* information,
                           uint32_t size) override;

private:
    // The next reply; false once they are used up.
    bool Next(ReplyBytes* reply);

    std::vector<ReplyBytes> replies_;
    std::size_t next_ = 0;
};

} // namespace veldrane::fuzz
