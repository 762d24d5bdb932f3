// Registry calls of the simulated machine.
#include <cstring>

#include "common/Status.h"
#include "common/Text.h"
#include "sim/Machine.h"
#include "sim/host/MachineState.h"

namespace veldrane::sim {

namespace {

// The open key behind a handle (0 is HKEY_LOCAL_MACHINE); nullptr when the
// handle is not open.
const KeyEntry* KeyFor(MachineState& state, Machine::Key key, KeyEntry* root)
{
    if (key == 0) {
        *root = KeyEntry{state.registry.Root(), ""};
        return root;
    }
    auto it = state.keys.find(key);
    return it == state.keys.end() ? nullptr : &it->second;
}

std::string JoinKeyPath(const std::string& parent, const std::string& subkey)
{
    if (parent.empty()) return subkey;
    return subkey.empty() ? parent : parent + "\\" + subkey;
}

} // namespace

Status Machine::RegistryOpenKey(Key parent, const char* subkey, Key* key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request{Operation::RegistryOpen};
    KeyEntry root;
    const KeyEntry* from = KeyFor(s, parent, &root);
    std::string name = subkey != nullptr ? subkey : "";
    request.path = JoinKeyPath(from != nullptr ? from->path : "?", name);
    if (key == nullptr) {
        request.result = status::kInvalidParameter;
        return Record(request);
    }
    *key = 0;
    if (from == nullptr) {
        request.result = status::kInvalidHandle;
        return Record(request);
    }
    RegistryNode* node = Registry::Find(from->node, name);
    if (node == nullptr) {
        request.result = status::kFileNotFound;
        return Record(request);
    }
    *key = s.nextKey;
    s.nextKey += 4;
    s.keys[*key] = KeyEntry{node, request.path};
    return Record(request);
}

Status Machine::RegistryQueryValue(Key key, const char* name, void* data, uint32_t* size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request{Operation::RegistryQuery};
    request.name = name != nullptr ? name : "";
    KeyEntry root;
    const KeyEntry* open = KeyFor(s, key, &root);
    if (open != nullptr) request.path = open->path;
    if (size != nullptr) request.outSize = *size;
    const RegistryValue* value = open != nullptr ? open->node->Value(request.name) : nullptr;
    if (open == nullptr) {
        request.result = status::kInvalidHandle;
    } else if (size == nullptr) {
        request.result = status::kInvalidParameter;
    } else if (value == nullptr) {
        request.result = status::kFileNotFound;
    } else {
        auto needed = static_cast<uint32_t>(value->data.size());
        if (data != nullptr && *size < needed) {
            request.result = status::kMoreData;
        } else if (data != nullptr && needed != 0) {
            std::memcpy(data, value->data.data(), needed);
        }
        *size = needed;
        request.returned = request.result == 0 ? needed : 0;
    }
    return Record(request);
}

Status Machine::RegistryEnumKey(Key key, uint32_t index, char* name, uint32_t* size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request{Operation::RegistryEnum};
    request.index = index;
    KeyEntry root;
    const KeyEntry* open = KeyFor(s, key, &root);
    if (open != nullptr) request.path = open->path;
    if (size != nullptr) request.outSize = *size;
    if (open == nullptr) {
        request.result = status::kInvalidHandle;
    } else if (name == nullptr || size == nullptr) {
        request.result = status::kInvalidParameter;
    } else if (index >= open->node->children.size()) {
        request.result = status::kNoMoreItems;
    } else {
        const std::string& child = open->node->children[index]->name;
        request.name = child;
        if (*size <= child.size()) {
            request.result = status::kMoreData;
        } else {
            CopyTerminated(name, child.size() + 1, child.c_str());
            *size = static_cast<uint32_t>(child.size());
            request.returned = *size;
        }
    }
    return Record(request);
}

Status Machine::RegistryCloseKey(Key key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request{Operation::RegistryClose};
    auto it = s.keys.find(key);
    if (it != s.keys.end()) {
        request.path = it->second.path;
        s.keys.erase(it);
    } else if (key != 0) {
        request.result = status::kInvalidHandle;
    }
    return Record(request);
}

} // namespace veldrane::sim
