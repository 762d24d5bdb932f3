// The registry calls of a host whose registry is a RegistryTree: open keys by
// handle, values read and subkeys listed as the Windows registry answers them.
// Not thread-safe: the host serialises the calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/Status.h"
#include "host/Host.h"
#include "host/answers/RegistryTree.h"

namespace veldrane {

// What a call named, for hosts that log their requests.
struct RegistryCallInfo {
    std::string path;    // the key's path below HKEY_LOCAL_MACHINE ("?\sub" below a key that is not open)
    std::string name;    // the value or the subkey found
    uint32_t returned{}; // bytes or characters handed back
};

class RegistryKeys {
public:
    explicit RegistryKeys(RegistryTree& tree) : tree_(tree) {}

    Status Open(RegistryKey parent, const char* subkey, RegistryKey* key, RegistryCallInfo* info);
    // On entry *size is the room in data; on success the bytes stored. A value
    // that does not fit answers status::kMoreData and stores nothing; no data
    // asks the size.
    Status Query(RegistryKey key, const char* name, void* data, uint32_t* size, RegistryCallInfo* info);
    // The index-th subkey's name (room *size with the terminator; on success
    // *size is the length without it); status::kNoMoreItems past the end,
    // status::kMoreData when it does not fit.
    Status Enumerate(RegistryKey key, uint32_t index, char* name, uint32_t* size, RegistryCallInfo* info);
    Status Close(RegistryKey key, RegistryCallInfo* info);

    std::size_t OpenCount() const { return open_.size(); }

private:
    struct OpenKey {
        RegistryNode* node = nullptr;
        std::string path;
    };
    // The open key behind a handle (0 is HKEY_LOCAL_MACHINE); nullptr when the
    // handle is not open.
    const OpenKey* Find(RegistryKey key, OpenKey* root);

    RegistryTree& tree_;
    std::map<RegistryKey, OpenKey> open_; // 0 is HKEY_LOCAL_MACHINE, never in here
    RegistryKey next_ = 0x40000000;
};

} // namespace veldrane
