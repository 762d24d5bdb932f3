// Configurations and adapters scripted by a test: a configuration whose
// Refresh fills the model from a table, an adapter whose Open answers a chosen
// status, and a configuration registry that hands them out.
#pragma once

#include "adapters/Adapter.h"
#include "api/Library.h"
#include "common/Text.h"
#include "inventory/ConfigRegistry.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veldrane::testing {

// An adapter whose Open answers a chosen status and notes how deep its own
// lock is held at that moment.
class OpenableAdapter : public Adapter {
public:
    OpenableAdapter(Library& library, uint32_t port) : Adapter(library.Context(), port, 0xC000), locks_(library.Locks())
    {
    }
    Status Open() override
    {
        ++opens;
        openDepths.push_back(locks_.LockFor(PortNumber()).Depth());
        return openStatus;
    }

    Status openStatus;
    int opens = 0;
    std::vector<uint32_t> openDepths;

private:
    AdapterLockTable& locks_;
};

struct DriveRow {
    uint32_t raidLevel, state, sizeBlocks;
    MemberAddress address;
    std::vector<MemberAddress> members;
};

// A configuration that Refresh fills from a table of logical drives; it notes
// how deep its adapter's lock is held at every Refresh.
class ScriptedConfig : public ArrayConfig {
public:
    ScriptedConfig(Library& library, uint32_t adapterIndex)
        : ArrayConfig(library.Context(), 256), locks_(library.Locks()), adapterIndex_(adapterIndex)
    {
    }
    Status Refresh() override
    {
        refreshDepths.push_back(locks_.LockFor(adapterIndex_).Depth());
        if (!refreshStatus.Ok()) return refreshStatus;
        Status result = SetLogicalDriveCount(static_cast<uint32_t>(drives.size()));
        if (!result.Ok()) return result;
        for (uint32_t i = 0; i < drives.size(); ++i) {
            entries_[i].raidLevel = drives[i].raidLevel;
            entries_[i].state = drives[i].state;
            entries_[i].sizeBlocks = drives[i].sizeBlocks;
            entries_[i].address = drives[i].address;
            for (const MemberAddress& member : drives[i].members) AddMember(i, member);
        }
        memorySizeMB_ = memorySizeMB;
        CopyTerminated(firmwareVersion_, sizeof firmwareVersion_, firmware.c_str());
        CopyTerminated(biosVersion_, sizeof biosVersion_, bios.c_str());
        return status::kOk;
    }

    std::vector<DriveRow> drives;
    Status refreshStatus;
    uint32_t memorySizeMB = 0;
    std::string firmware, bios;
    std::vector<uint32_t> refreshDepths;

private:
    AdapterLockTable& locks_;
    uint32_t adapterIndex_;
};

// The registry over a library, with the objects and adapters the test
// chooses: slots in `scripted` get a ScriptedConfig, the others the library's
// choice; with ownAdapters every configuration reads through an
// OpenableAdapter of the test instead of the adapter registry's.
class TestRegistry : public ConfigRegistry {
public:
    TestRegistry(Library& library, std::set<uint32_t> scripted, bool ownAdapters)
        : ConfigRegistry(library.Context(), library.Adapters(), library.Locks()), library_(library),
          scripted_(std::move(scripted)), ownAdapters_(ownAdapters)
    {
        for (uint32_t port = 0; port < library.Ports().Count(); ++port) {
            adapters.push_back(std::make_unique<OpenableAdapter>(library, port));
        }
    }
    ScriptedConfig& Scripted(uint32_t port) { return *static_cast<ScriptedConfig*>(made.at(port)); }

    std::vector<std::unique_ptr<OpenableAdapter>> adapters;
    std::map<uint32_t, ArrayConfig*> made;
    std::atomic<int> makes{0};
    std::atomic<int> lookups{0};
    Status lookupStatus;
    bool lookupFinds = true;

protected:
    std::unique_ptr<ArrayConfig> MakeConfig(uint32_t port, uint32_t adapterClass) override
    {
        ++makes;
        std::unique_ptr<ArrayConfig> config = scripted_.count(port) ? std::make_unique<ScriptedConfig>(library_, port)
                                                                    : ConfigRegistry::MakeConfig(port, adapterClass);
        made[port] = config.get();
        return config;
    }
    Status FindLinkAdapter(uint32_t adapterIndex, Adapter** adapter) override
    {
        if (!ownAdapters_) return ConfigRegistry::FindLinkAdapter(adapterIndex, adapter);
        ++lookups;
        *adapter = lookupFinds ? adapters.at(adapterIndex).get() : nullptr;
        return lookupStatus;
    }

private:
    Library& library_;
    std::set<uint32_t> scripted_;
    bool ownAdapters_;
};

} // namespace veldrane::testing
