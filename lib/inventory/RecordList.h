// The container of the device list and the logical drive list: records in
// insertion order, each at a fixed place until the list is cleared, with the
// time of the last rebuild and the list's own lock. It holds the skeleton both
// lists share: the rebuild when 30 seconds old, and the per-record re-read
// when 30 seconds old as a record is handed out. Each list gives its own read
// step (one record from its address) and fill step (the records of a rebuild).
#pragma once

#include "common/Allocator.h"
#include "common/Status.h"
#include "host/Host.h"
#include "registry/AdapterRegistry.h"
#include "registry/ReentrantLock.h"
#include "veldrane.h"

#include <cstdint>
#include <functional>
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
    uint32_t recordTime = 0;    // wall-clock seconds of the last successful read; 0: never
    bool read = false;          // whether it was ever read (a clock near 0 must not pass for fresh)
    alignas(8) Record record{}; // aligned, so its 32-bit fields are too
};

template <typename Record>
class RecordList {
public:
    using Node = RecordNode<Record>;
    // Reads the record whose target, channel and adapter are set; 0 or the
    // failure, which leaves the record's read time as it was.
    using ReadStep = std::function<Status(Record&)>;

    RecordList(Host& host, Allocator& memory, AdapterRegistry& adapters, ReadStep read)
        : host_(host), memory_(memory), adapters_(adapters), read_(std::move(read))
    {
    }

    uint32_t Count() const { return static_cast<uint32_t>(nodes_.size()); }
    ReentrantLock lock;

    // Rebuilds the list when its last rebuild is 30 seconds old, under the
    // list's lock: the adapters are built (a failure is answered and the list
    // kept), the list is cleared, fill() adds the records, and the rebuild is
    // stamped with the clock once the list is full.
    template <typename Fill>
    Status RebuildWhenDue(Fill fill)
    {
        ScopedEnter<ReentrantLock> hold(lock);
        if (!RecordDue(updated_, lastUpdate_, host_.WallSeconds())) return status::kOk;
        const Status result = adapters_.BuildAdapters();
        if (result != status::kOk) return result;
        nodes_.clear();
        fill();
        lastUpdate_ = host_.WallSeconds();
        updated_ = true;
        return status::kOk;
    }

    // Lists a record for the address when there is memory for it and it can
    // be read; whether it was listed.
    bool Add(const MemberAddress& address)
    {
        if (!memory_.MayAllocate()) return false;
        std::unique_ptr<Node> node(new (std::nothrow) Node);
        if (!node) return false;
        node->record.target = address.target;
        node->record.channel = address.channel;
        node->record.adapter = address.adapter;
        if (Refresh(node.get()) != status::kOk) return false;
        nodes_.push_back(std::move(node));
        return true;
    }

    // Re-reads the node's record when it is 30 seconds old: status::kOk when
    // it is fresh or re-read, else the read step's failure.
    Status Refresh(Node* node)
    {
        const uint32_t now = host_.WallSeconds();
        if (node == nullptr || !RecordDue(node->read, node->recordTime, now)) return status::kOk;
        const Status result = read_(node->record);
        if (result != status::kOk) return result;
        node->recordTime = now;
        node->read = true;
        return status::kOk;
    }

    // Under the list's lock: the record at position (insertion order), or the
    // most recently inserted one of the address, refreshed; none when not
    // listed.
    const Record* RefreshedAt(uint32_t position)
    {
        return Refreshed([&] { return position < nodes_.size() ? nodes_[position].get() : nullptr; });
    }
    const Record* RefreshedNewest(const MemberAddress& address)
    {
        return Refreshed([&] { return FindNewest(address); });
    }

    // The most recently inserted node of the address, or none.
    Node* FindNewest(const MemberAddress& address) const
    {
        for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
            const Record& record = (*it)->record;
            if (record.target == address.target && record.channel == address.channel &&
                record.adapter == address.adapter) {
                return it->get();
            }
        }
        return nullptr;
    }

private:
    template <typename Find>
    const Record* Refreshed(Find find)
    {
        ScopedEnter<ReentrantLock> hold(lock);
        Node* node = find();
        if (node == nullptr) return nullptr;
        static_cast<void>(Refresh(node)); // a failed read keeps the record as last read
        return &node->record;
    }

    Host& host_;
    Allocator& memory_;
    AdapterRegistry& adapters_;
    ReadStep read_;
    std::vector<std::unique_ptr<Node>> nodes_;
    uint32_t lastUpdate_ = 0;
    bool updated_ = false;
};

} // namespace veldrane
