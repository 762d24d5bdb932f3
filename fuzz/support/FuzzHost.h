// A host that answers with the fuzzer's bytes: every file it opens reads the
// given contents, the one registry key and value it is given holds the given
// bytes, and each device control call gets the next of the given replies (the call
// fails once they are used up). Nothing else is there, time stands still and
// Sleep returns at once.
#pragma once

#include "fuzz/support/Replies.h"
#include "host/NullHost.h"

#include <string>
#include <vector>

namespace veldrane::fuzz {

class FuzzHost : public NullHost {
public:
    // What the next entry point reads. The bytes must outlive its run.
    void AnswerFile(const uint8_t* data, std::size_t size);
    void AnswerRegistryValue(const char* subkey, const char* name, const uint8_t* data, std::size_t size);
    void AnswerControls(std::vector<ReplyBytes> replies);
    // Back to a host without files, values or replies.
    void Clear();

    Status RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key) override;
    Status RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size) override;
    Status RegistryCloseKey(RegistryKey key) override;
    Status OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                    bool* alreadyExisted) override;
    Status Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;
    Status Read(HostHandle handle, void* data, uint32_t size, uint32_t* done) override;
    Status FileSize(HostHandle handle, uint64_t* size) override;
    Status ClosePath(HostHandle handle) override;
    uint32_t TickCount() override { return ++ticks_; }
    uint32_t WallSeconds() override { return 1000; }
    void Sleep(uint32_t) override {}

private:
    static constexpr HostHandle kFile = 1;
    static constexpr HostHandle kDevice = 2;
    static constexpr RegistryKey kKey = 1;

    ReplyBytes file_;
    std::size_t fileAt_ = 0;
    bool hasFile_ = false;
    ReplyBytes value_;
    bool hasValue_ = false;
    std::string subkey_;
    std::string name_;
    std::vector<ReplyBytes> replies_;
    std::size_t nextReply_ = 0;
    uint32_t ticks_ = 0;
};

} // namespace veldrane::fuzz
