// Capability tables over a small simulated machine whose current directory may
// hold a definitions file, given byte for byte.
#pragma once

#include "capability/CapabilityTables.h"
#include "support/Hex.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace veldrane::testing {

// A machine description with one file: path and content as raw bytes.
inline std::string MachineWithFile(const std::string& path, const std::string& content, const char* extra = "")
{
    const std::string hex = Hex(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    std::string escaped;
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return std::string(R"({"currentDirectory": "C:\\work", )") + extra + R"("files": [{"path": ")" + escaped +
           R"(", "hex": ")" + hex + R"("}]})";
}

// The definitions file in the current directory.
inline std::string MachineWithDefinitions(const std::string& content, const char* extra = "")
{
    return MachineWithFile("ZQExtDef.txt", content, extra);
}

struct TablesOver {
    explicit TablesOver(const std::string& description) : machine(MachineFor(description)) {}

    std::shared_ptr<sim::Machine> machine;
    std::unique_ptr<Library> library = LibraryOver(machine);
    CapabilityTables tables{library->HostOf()};

    // Flags of the revision row with this key, or of the pattern row with this
    // pattern.
    uint32_t RevisionFlags(const char* key) const { return Find(tables.Revisions(), key).flags; }
    uint32_t PatternFlags(const char* key) const { return Find(tables.Patterns(), key).flags; }

    static const CapabilityRecord& Find(const CapabilityTable& table, const char* key)
    {
        for (std::size_t r = 0; r < table.count; ++r) {
            if (std::string(table.rows[r].key) == key) return table.rows[r];
        }
        ADD_FAILURE() << "no row " << key;
        return table.FallBack();
    }
};

} // namespace veldrane::testing
