// The container of the device list and the logical drive list: records in
// insertion order, each at a fixed place until the list is cleared, with the
// time of the last rebuild and the list's own lock.
#pragma once

#include "registry/ReentrantLock.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace veldrane {

constexpr uint32_t kRecordRefreshSeconds = 30;

// Whether something read at `readTime` is due again at `now`.
inline bool RecordDue(bool read, uint32_t readTime, uint32_t now)
{
    return !read || now - readTime >= kRecordRefreshSeconds;
}

template <typename Record>
struct RecordNode {
    uint32_t recordTime = 0; // wall-clock seconds of the last successful read; 0: never
    bool read = false;       // whether it was ever read (a clock near 0 must not pass for fresh)
    alignas(8) Record record{}; // aligned, so its 32-bit fields are too
};

template <typename Record>
class RecordList {
public:
    using Node = RecordNode<Record>;

    uint32_t Count() const { return static_cast<uint32_t>(nodes_.size()); }
    ReentrantLock lock;

    // Whether the list is due for a rebuild at `now` (wall-clock seconds).
    bool RebuildDue(uint32_t now) const { return RecordDue(updated_, lastUpdate_, now); }
    void Rebuilt(uint32_t now)
    {
        lastUpdate_ = now;
        updated_ = true;
    }

    // A new node for the record, or none without memory. It is not listed
    // until Keep.
    std::unique_ptr<Node> NewNode() { return std::unique_ptr<Node>(new (std::nothrow) Node); }
    void Keep(std::unique_ptr<Node> node) { nodes_.push_back(std::move(node)); }

    // The node at position (insertion order), or none.
    Node* At(uint32_t position) const { return position < nodes_.size() ? nodes_[position].get() : nullptr; }

    // The most recently inserted node that satisfies match, or none.
    template <typename Match>
    Node* FindNewest(Match match) const
    {
        for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
            if (match((*it)->record)) return it->get();
        }
        return nullptr;
    }

    void Clear() { nodes_.clear(); }

private:
    std::vector<std::unique_ptr<Node>> nodes_;
    uint32_t lastUpdate_ = 0;
    bool updated_ = false;
};

} // namespace veldrane
