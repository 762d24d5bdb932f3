/*
 * Answers registry calls from a tree, with open_ tying each issued handle to a node and its path.
 * Open resolves a subkey below a parent handle and issues a new one, Query and Enumerate work on
 * the node behind a handle, and Close forgets it. The map holds plain pointers to nodes the tree
 * owns, so a key must not be removed from the tree while a handle to it or to a key below it is
 * open.
 */
#include "host/answers/RegistryKeys.h"

#include <cstring>

#include "common/Text.h"

namespace veldrane {

namespace {

std::string JoinKeyPath(const std::string& parent, const std::string& subkey)
{
    if (parent.empty()) return subkey;
    return subkey.empty() ? parent : parent + "\\" + subkey;
}

} // namespace

const RegistryKeys::OpenKey* RegistryKeys::Find(RegistryKey key, OpenKey* root)
{
    // The root has no map entry, so the caller lends the storage for one; the result is valid only
    // as long as that object lives.
    if (key == 0) {
        *root = OpenKey{tree_.Root(), ""};
        return root;
    }
    auto it = open_.find(key);
    return it == open_.end() ? nullptr : &it->second;
}

Status RegistryKeys::Open(RegistryKey parent, const char* subkey, RegistryKey* key, RegistryCallInfo* info)
{
    OpenKey root;
    const OpenKey* from = Find(parent, &root);
    const std::string name = subkey != nullptr ? subkey : "";
    // Filled in before the checks, so a failed open can still be logged with its path.
    info->path = JoinKeyPath(from != nullptr ? from->path : "?", name);
    if (key == nullptr) return Status(status::kInvalidParameter);
    *key = 0;
    if (from == nullptr) return Status(status::kInvalidHandle);
    RegistryNode* node = RegistryTree::Find(from->node, name);
    if (node == nullptr) return Status(status::kFileNotFound);
    *key = next_;
    // Numbers count up by 4, from 0x40000000 to 0x40000004 and on, and Close does not give them
    // back. Opening one key twice yields two independent handles.
    next_ += 4;
    open_[*key] = OpenKey{node, info->path};
    return Status(status::kOk);
}

Status RegistryKeys::Query(RegistryKey key, const char* name, void* data, uint32_t* size, RegistryCallInfo* info)
{
    info->name = name != nullptr ? name : "";
    OpenKey root;
    const OpenKey* open = Find(key, &root);
    if (open == nullptr) return Status(status::kInvalidHandle);
    info->path = open->path;
    if (size == nullptr) return Status(status::kInvalidParameter);
    const RegistryValue* value = open->node->Value(info->name);
    if (value == nullptr) return Status(status::kFileNotFound);
    const auto needed = static_cast<uint32_t>(value->data.size());
    // Without a data buffer both this check and the copy are skipped, and the call succeeds with
    // the size alone.
    if (data != nullptr && *size < needed) {
        *size = needed;
        return Status(status::kMoreData);
    }
    if (data != nullptr && needed != 0) std::memcpy(data, value->data.data(), needed);
    *size = needed;
    info->returned = needed;
    return Status(status::kOk);
}

Status RegistryKeys::Enumerate(RegistryKey key, uint32_t index, char* name, uint32_t* size, RegistryCallInfo* info)
{
    OpenKey root;
    const OpenKey* open = Find(key, &root);
    if (open == nullptr) return Status(status::kInvalidHandle);
    info->path = open->path;
    if (name == nullptr || size == nullptr) return Status(status::kInvalidParameter);
    if (index >= open->node->children.size()) return Status(status::kNoMoreItems);
    const std::string& child = open->node->children[index]->name;
    info->name = child;
    // The terminator needs room too: a 5-character name fits a size of 6 but not 5. Unlike Query,
    // this leaves *size unchanged on failure.
    if (*size <= child.size()) return Status(status::kMoreData);
    CopyTerminated(name, child.size() + 1, child.c_str());
    *size = static_cast<uint32_t>(child.size());
    info->returned = *size;
    return Status(status::kOk);
}

Status RegistryKeys::Close(RegistryKey key, RegistryCallInfo* info)
{
    auto it = open_.find(key);
    // Closing handle 0 succeeds and does nothing; closing another handle twice fails the second
    // time.
    if (it == open_.end()) return Status(key != 0 ? status::kInvalidHandle : status::kOk);
    info->path = it->second.path;
    open_.erase(it);
    return Status(status::kOk);
}

} // namespace veldrane
