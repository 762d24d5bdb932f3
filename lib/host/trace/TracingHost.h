// A host that wraps another and reports every device command to a sink: each
// device control call (pass-through, the RAID families' requests, SMART and
// every other control code) and each call of the vendor array library, as one
// TracedCommand. Every call is forwarded unchanged, with its arguments, results
// and out-parameters as the wrapped host gives them; the trace only reads.
// Handles opened through it are named by the path they were opened with. All
// methods may be called from several threads; the sink then is too.
#pragma once

#include "host/Host.h"
#include "host/trace/TracedCommand.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace veldrane {

class TracingHost : public Host {
public:
    TracingHost(std::shared_ptr<Host> inner, std::shared_ptr<TraceSink> sink);
    ~TracingHost() override;
    TracingHost(const TracingHost&) = delete;
    TracingHost& operator=(const TracingHost&) = delete;

    Status RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key) override;
    Status RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size) override;
    Status RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size) override;
    Status RegistryCloseKey(RegistryKey key) override;
    Status OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                    bool* alreadyExisted) override;
    Status Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;
    Status Read(HostHandle handle, void* data, uint32_t size, uint32_t* done) override;
    Status Write(HostHandle handle, const void* data, uint32_t size, uint32_t* done) override;
    Status FileSize(HostHandle handle, uint64_t* size) override;
    Status ClosePath(HostHandle handle) override;
    Status RemoveFile(const char* path) override;
    Status FindFile(const char* path) override;
    uint32_t LogicalDriveMask() override;
    uint32_t DriveType(const char* root) override;
    uint64_t PhysicalMemoryBytes() override;
    Status PageInformation(uint32_t* pageSize, uint32_t* physicalPages) override;
    uint32_t SystemDirectory(char* buffer, uint32_t size) override;
    uint32_t WindowsDirectory(char* buffer, uint32_t size) override;
    uint32_t ExpandEnvironment(const char* text, char* buffer, uint32_t size) override;
    Status OpenLibrary(const char* name, HostHandle* library) override;
    Status LibraryFunction(HostHandle library, const char* name, void** function) override;
    Status CloseLibrary(HostHandle library) override;
    // The wrapped host's calls of the library, wrapped so that each call is
    // traced; valid, like them, until the library is closed.
    ArrayLibrary* ArrayLibraryCalls(HostHandle library) override;
    uint32_t TickCount() override;
    uint32_t WallSeconds() override;
    void Sleep(uint32_t milliseconds) override;
    uint32_t ToBusAddress(void* pointer) override;
    void* FromBusAddress(uint32_t address) override;

private:
    class TracedLibrary;
    using Clock = std::chrono::steady_clock;

    // The name a handle or library was opened with, empty for one unknown.
    std::string NameOf(const std::map<HostHandle, std::string>& names, HostHandle handle);
    // Keeps the name a handle or library was opened with, once it opened.
    void Remember(std::map<HostHandle, std::string>& names, Status opened, const HostHandle* handle, const char* name);
    // Times the command and hands it to the sink.
    void Report(TracedCommand& command, Clock::time_point began, Clock::time_point ended);

    std::shared_ptr<Host> inner_;
    std::shared_ptr<TraceSink> sink_;
    const Clock::time_point origin_;
    std::mutex mutex_;
    std::map<HostHandle, std::string> paths_;     // open handles
    std::map<HostHandle, std::string> libraries_; // loaded libraries
    std::map<HostHandle, std::unique_ptr<TracedLibrary>> calls_;
};

} // namespace veldrane
