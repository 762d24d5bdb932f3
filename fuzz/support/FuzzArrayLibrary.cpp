/*
 * Plays the array library from a queue of replies. Answer loads the queue and rewinds it, Next
 * hands out one entry per call, and CopyRest bounds what reaches the caller's memory. The handle
 * and the container entry passed in are not looked at, so call order alone picks the reply.
 */
#include "fuzz/support/FuzzArrayLibrary.h"

#include "common/Bytes.h"
#include "windows/IdacRequests.h"

#include <algorithm>
#include <cstring>

namespace veldrane::fuzz {

namespace {

constexpr ArrayHandle kController = 1;
constexpr uint32_t kFailure = 0;

// What the container list call writes before the list.
struct ListHead {
    uint32_t stamp;
    uint32_t count;
};

// Copies the reply's bytes from `from` on into out, at most room of them.
void CopyRest(const ReplyBytes& reply, std::size_t from, void* out, std::size_t room)
{
    // Also keeps the subtraction below from wrapping when the reply ends before from.
    if (reply.size <= from || out == nullptr) return;
    const std::size_t length = std::min(reply.size - from, room);
    std::memcpy(out, reply.data + from, length);
}

} // namespace

void FuzzArrayLibrary::Answer(std::vector<ReplyBytes> replies)
{
    replies_ = std::move(replies);
    next_ = 0;
}

void FuzzArrayLibrary::Clear() { Answer({}); }

bool FuzzArrayLibrary::Next(ReplyBytes* reply)
{
    if (next_ >= replies_.size()) return false;
    *reply = replies_[next_++];
    return true;
}

uint32_t FuzzArrayLibrary::OpenAdapter(const char*, uint32_t, uint32_t, uint32_t, ArrayHandle* handle, uint32_t)
{
    if (handle == nullptr) return kFailure;
    *handle = kController;
    return kArrayCallSuccess;
}

void FuzzArrayLibrary::CloseAdapter(ArrayHandle) {}

void FuzzArrayLibrary::GeneralInformation(ArrayHandle, void* record)
{
    ReplyBytes reply;
    if (Next(&reply)) CopyRest(reply, 0, record, win::idac::general::kSize);
}

uint32_t FuzzArrayLibrary::ContainerList(ArrayHandle, uint32_t* stamp, uint32_t listSize, uint32_t* count, void* list)
{
    ReplyBytes reply;
    // An empty reply is still used up here, so the next call moves on to the one after it.
    if (!Next(&reply) || reply.size == 0) return kFailure;
    ListHead head;
    LoadRecord(reply.data + 1, reply.size - 1, &head);
    // Stamp and count are written whatever the result byte says, so a call that reports failure
    // can still change them.
    if (stamp != nullptr) *stamp = head.stamp;
    if (count != nullptr) *count = head.count;
    // The list starts after the result byte and the 8-byte head: a 12-byte reply leaves 3 bytes
    // for it.
    CopyRest(reply, 1 + sizeof head, list, listSize);
    return reply.data[0];
}

uint32_t FuzzArrayLibrary::ContainerInfo(ArrayHandle, uint32_t, const void*, void* information, uint32_t size)
{
    ReplyBytes reply;
    if (!Next(&reply) || reply.size == 0) return kFailure;
    CopyRest(reply, 1, information, size);
    return reply.data[0];
}

} // namespace veldrane::fuzz
