/*
 * Stores keys as a tree of nodes in which each node owns its children and holds its values in a
 * list. Paths are cut at backslashes and followed from node to node by name, ignoring case. Find
 * only looks and gives up at an empty part, while Create skips empty parts and adds what is
 * missing. Callers get a node from one of these and pass it to SetValue or RemoveValue.
 */
#include "sim/host/Registry.h"

#include <algorithm>

#include "sim/Text.h"

namespace veldrane::sim {

namespace {

// The parts are views into path, so path must outlive them. "A\B" gives "A" and "B"; a trailing
// backslash, as in "A\", gives "A" and an empty part.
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

// The returned node keeps its address when siblings are added, as the list holds pointers to
// nodes, but it dies when its key or a parent is removed.
RegistryNode* RegistryNode::Child(std::string_view childName) const
{
    for (const auto& child : children) {
        if (EqualsIgnoreCase(child->name, childName)) return child.get();
    }
    return nullptr;
}

// The pointer leads into the values list itself, so adding or removing a value of this key can
// invalidate it.
const RegistryValue* RegistryNode::Value(std::string_view valueName) const
{
    for (const RegistryValue& value : values) {
        if (EqualsIgnoreCase(value.name, valueName)) return &value;
    }
    return nullptr;
}

RegistryNode* Registry::Find(RegistryNode* from, std::string_view path)
{
    RegistryNode* node = from;
    for (std::string_view part : SplitKeyPath(path)) {
        node = part.empty() ? nullptr : node->Child(part);
        if (node == nullptr) return nullptr;
    }
    return node;
}

RegistryNode* Registry::Create(std::string_view path)
{
    RegistryNode* node = &root_;
    for (std::string_view part : SplitKeyPath(path)) {
        if (part.empty()) continue;
        RegistryNode* child = node->Child(part);
        if (child == nullptr) {
            node->children.push_back(std::make_unique<RegistryNode>());
            // The new key takes the spelling of the path; a key that already exists keeps its
            // first spelling.
            child = node->children.back().get();
            child->name = std::string(part);
        }
        node = child;
    }
    return node;
}

// Splits at the last backslash: for "A\B\C" the parent is "A\B" and the name is "C". An empty path
// or a trailing backslash leaves no name and answers false, so the root cannot be removed.
bool Registry::Remove(std::string_view path)
{
    size_t slash = path.rfind('\\');
    RegistryNode* parent = slash == std::string_view::npos ? &root_ : Find(&root_, path.substr(0, slash));
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (parent == nullptr || name.empty()) return false;
    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                           [name](const auto& child) { return EqualsIgnoreCase(child->name, name); });
    if (it == parent->children.end()) return false;
    parent->children.erase(it);
    return true;
}

void Registry::SetValue(RegistryNode* key, const RegistryValue& value)
{
    for (RegistryValue& existing : key->values) {
        if (EqualsIgnoreCase(existing.name, value.name)) {
            // Replacing in place keeps the value's position in the list but takes over the new
            // spelling of its name.
            existing = value;
            return;
        }
    }
    key->values.push_back(value);
}

bool Registry::RemoveValue(RegistryNode* key, std::string_view name)
{
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [name](const RegistryValue& value) { return EqualsIgnoreCase(value.name, name); });
    if (it == key->values.end()) return false;
    key->values.erase(it);
    return true;
}

} // namespace veldrane::sim
