// The simulated host's registry below HKEY_LOCAL_MACHINE: keys and values named
// without regard to case, kept in the order they were created.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Bytes.h"
#include "windows/RegistryTypes.h"

namespace veldrane::sim {

struct RegistryValue {
    std::string name;
    uint32_t type = win::kRegSz;
    Bytes data; // strings with their terminator, as the host stores them
};

struct RegistryNode {
    std::string name;
    std::vector<std::unique_ptr<RegistryNode>> children;
    std::vector<RegistryValue> values;

    RegistryNode* Child(std::string_view childName) const;
    const RegistryValue* Value(std::string_view valueName) const;
};

class Registry {
public:
    RegistryNode* Root() { return &root_; }

    // The key at path below from ("A\B\C"); nullptr when a key is missing or the
    // path has an empty part. An empty path is from itself.
    static RegistryNode* Find(RegistryNode* from, std::string_view path);
    // The key at path below the root, created with its parents when missing.
    RegistryNode* Create(std::string_view path);
    // Removes the key at path with everything below it; false when missing.
    bool Remove(std::string_view path);

    static void SetValue(RegistryNode* key, const RegistryValue& value);
    static bool RemoveValue(RegistryNode* key, std::string_view name);

private:
    RegistryNode root_;
};

} // namespace veldrane::sim
