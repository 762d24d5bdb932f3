// A host that answers with the fuzzer's bytes: every file it opens reads the
// given contents, the one registry key and value it is given holds the given
// bytes, the one key it is given lists the given names as its subkeys, each
// device control call gets the next of the given replies (the call fails once
// they are used up), the volumes it is given are there with their drive types,
// and the vendor array library, when it is given replies, is installed and
// answers with them (FuzzArrayLibrary.h). Nothing else is there, the host has
// 1024 MB of memory, the tick count moves on by one at each reading, the wall
// clock stands still and Sleep returns at once.
#pragma once

#include "fuzz/support/FuzzArrayLibrary.h"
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
    // The key subkey (opened from the root, or from the value's key by the
    // rest of its path) with the names as its subkeys, in order.
    void AnswerSubkeys(const char* subkey, std::vector<ReplyBytes> names);
    // A volume letter and its drive type (kDriveFixed, ...).
    void AnswerVolume(char letter, uint32_t driveType);
    void AnswerArrayLibrary(std::vector<ReplyBytes> replies);
    // Back to a host with none of them.
    void Clear();

    Status RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key) override;
    Status RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size) override;
    Status RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size) override;
    Status RegistryCloseKey(RegistryKey key) override;
    Status OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                    bool* alreadyExisted) override;
    Status Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;
    Status Read(HostHandle handle, void* data, uint32_t size, uint32_t* done) override;
    Status FileSize(HostHandle handle, uint64_t* size) override;
    Status ClosePath(HostHandle handle) override;
    Status FindFile(const char* path) override;
    uint32_t LogicalDriveMask() override;
    uint32_t DriveType(const char* root) override;
    uint64_t PhysicalMemoryBytes() override { return uint64_t{1024} << 20; }
    Status PageInformation(uint32_t*, uint32_t*) override { return status::kNotSupported; }
    uint32_t SystemDirectory(char* buffer, uint32_t size) override;
    Status OpenLibrary(const char* name, HostHandle* library) override;
    Status LibraryFunction(HostHandle library, const char* name, void** function) override;
    Status CloseLibrary(HostHandle library) override;
    ArrayLibrary* ArrayLibraryCalls(HostHandle library) override;
    uint32_t TickCount() override { return ++ticks_; }
    uint32_t WallSeconds() override { return 1000; }
    void Sleep(uint32_t) override {}

private:
    static constexpr HostHandle kFile = 1;
    static constexpr HostHandle kDevice = 2;
    static constexpr HostHandle kLibrary = 3;
    static constexpr RegistryKey kKey = 1;
    static constexpr RegistryKey kListKey = 2;

    ReplyBytes file_;
    std::size_t fileAt_ = 0;
    bool hasFile_ = false;
    ReplyBytes value_;
    bool hasValue_ = false;
    std::string subkey_;
    std::string name_;
    std::string listKey_;
    std::vector<ReplyBytes> subkeys_;
    bool hasSubkeys_ = false;
    std::vector<ReplyBytes> replies_;
    std::size_t nextReply_ = 0;
    uint32_t volumeTypes_[26] = {};
    bool hasArrayLibrary_ = false;
    FuzzArrayLibrary arrayLibrary_;
    uint32_t ticks_ = 0;
};

} // namespace veldrane::fuzz
