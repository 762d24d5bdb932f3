/*
 * Keeps a tree of named keys with their values and resolves backslash-separated paths in it. Names
 * match without regard to case, and a key keeps the spelling it was created with. Nodes are
 * allocated one by one and owned by their parent, so a node pointer survives new siblings but not
 * the removal of its key or of a key above it.
 */
#include "host/answers/RegistryTree.h"

#include <algorithm>

#include "common/Text.h"

namespace veldrane {

namespace {

// An empty path gives no parts, while "A\" gives "A" and an empty part. The parts are views into
// path and must not outlive its text.
std::vector<std::string_view> SplitKeyPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    if (path.empty()) return parts;
    size_t start = 0;
    while (true) {
        size_t end = path.find('\\', start);
        parts.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

} // namespace

RegistryNode* RegistryNode::Child(std::string_view childName) const
{
    for (const auto& child : children) {
        if (EqualsIgnoringCase(child->name, childName)) return child.get();
    }
    return nullptr;
}

// The pointer refers into the key's own list of values, so use it before that list changes.
const RegistryValue* RegistryNode::Value(std::string_view valueName) const
{
    for (const RegistryValue& value : values) {
        if (EqualsIgnoringCase(value.name, valueName)) return &value;
    }
    return nullptr;
}

RegistryNode* RegistryTree::Find(RegistryNode* from, std::string_view path)
{
    RegistryNode* node = from;
    for (std::string_view part : SplitKeyPath(path)) {
        // An empty part, as from a doubled or trailing backslash, makes the lookup fail; an empty
        // path returns the starting node itself.
        node = part.empty() ? nullptr : node->Child(part);
        if (node == nullptr) return nullptr;
    }
    return node;
}

RegistryNode* RegistryTree::Create(std::string_view path)
{
    RegistryNode* node = &root_;
    for (std::string_view part : SplitKeyPath(path)) {
        // Empty parts are skipped here, unlike in Find, so a trailing backslash still reaches the
        // same key.
        if (part.empty()) continue;
        RegistryNode* child = node->Child(part);
        if (child == nullptr) {
            node->children.push_back(std::make_unique<RegistryNode>());
            child = node->children.back().get();
            child->name = std::string(part);
        }
        node = child;
    }
    return node;
}

bool RegistryTree::Remove(std::string_view path)
{
    size_t slash = path.rfind('\\');
    // A path without a backslash names a child of the root. The root itself cannot be removed,
    // because an empty name is refused below.
    RegistryNode* parent = slash == std::string_view::npos ? &root_ : Find(&root_, path.substr(0, slash));
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (parent == nullptr || name.empty()) return false;
    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                           [name](const auto& child) { return EqualsIgnoringCase(child->name, name); });
    if (it == parent->children.end()) return false;
    // Destroys the node together with its whole subtree, which ends the life of pointers into it.
    parent->children.erase(it);
    return true;
}

void RegistryTree::SetValue(RegistryNode* key, const RegistryValue& value)
{
    for (RegistryValue& existing : key->values) {
        if (EqualsIgnoringCase(existing.name, value.name)) {
            // Replaces type, data and the spelling of the name, but keeps the value's place in the
            // list.
            existing = value;
            return;
        }
    }
    key->values.push_back(value);
}

void RegistryTree::SetText(RegistryNode* key, std::string_view name, std::string_view text)
{
    RegistryValue value{std::string(name), win::kRegSz, std::vector<uint8_t>(text.begin(), text.end())};
    // The terminator counts as data, so "abc" is stored as 4 bytes and RegistryKeys::Query reports
    // 4.
    value.data.push_back(0);
    SetValue(key, value);
}

bool RegistryTree::RemoveValue(RegistryNode* key, std::string_view name)
{
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [name](const RegistryValue& value) { return EqualsIgnoringCase(value.name, name); });
    if (it == key->values.end()) return false;
    key->values.erase(it);
    return true;
}

} // namespace veldrane
