// A registry below HKEY_LOCAL_MACHINE held in memory, for the hosts that make
// their registry up (the simulated machine, the Linux host): keys and values
// named without regard to case, kept in the order they were created.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "windows/RegistryTypes.h"

namespace veldrane {

struct RegistryValue {
    std::string name;
    uint32_t type = win::kRegSz;
    std::vector<uint8_t> data; // strings with their terminator, as the host stores them
};

struct RegistryNode {
    std::string name;
    std::vector<std::unique_ptr<RegistryNode>> children;
    std::vector<RegistryValue> values;

    RegistryNode* Child(std::string_view childName) const;
    const RegistryValue* Value(std::string_view valueName) const;
};

class RegistryTree {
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
    // A text value of type REG_SZ, stored with its terminator.
    static void SetText(RegistryNode* key, std::string_view name, std::string_view text);
    static bool RemoveValue(RegistryNode* key, std::string_view name);

private:
    RegistryNode root_;
};

} // namespace veldrane
