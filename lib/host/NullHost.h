// The host without SCSI ports: used where no real backend exists and no host
// description is named, and, answering 13 (invalid data) instead, in place of
// a host description that was refused. Registry and file calls fail with the
// refusal number; time is the real time and Sleep really sleeps.
#pragma once

#include <mutex>

#include "host/Host.h"
#include "common/Status.h"
#include "host/BusAddresses.h"

namespace veldrane {

class NullHost : public Host {
public:
    explicit NullHost(uint32_t refusal = status::kFileNotFound) : refusal_(refusal) {}

    uint32_t RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key) override;
    uint32_t RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size) override;
    uint32_t RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size) override;
    uint32_t RegistryCloseKey(RegistryKey key) override;
    uint32_t OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                      bool* alreadyExisted) override;
    uint32_t Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t* returned) override;
    uint32_t Read(HostHandle handle, void* data, uint32_t size, uint32_t* done) override;
    uint32_t Write(HostHandle handle, const void* data, uint32_t size, uint32_t* done) override;
    uint32_t FileSize(HostHandle handle, uint64_t* size) override;
    uint32_t ClosePath(HostHandle handle) override;
    uint32_t RemoveFile(const char* path) override;
    uint32_t FindFile(const char* path) override;
    uint32_t LogicalDriveMask() override;
    uint32_t DriveType(const char* root) override;
    uint64_t PhysicalMemoryBytes() override;
    uint32_t PageInformation(uint32_t* pageSize, uint32_t* physicalPages) override;
    uint32_t SystemDirectory(char* buffer, uint32_t size) override;
    uint32_t WindowsDirectory(char* buffer, uint32_t size) override;
    uint32_t ExpandEnvironment(const char* text, char* buffer, uint32_t size) override;
    uint32_t OpenLibrary(const char* name, HostHandle* library) override;
    uint32_t LibraryFunction(HostHandle library, const char* name, void** function) override;
    uint32_t CloseLibrary(HostHandle library) override;
    uint32_t TickCount() override;
    uint32_t WallSeconds() override;
    void Sleep(uint32_t milliseconds) override;
    uint32_t ToBusAddress(void* pointer) override;
    void* FromBusAddress(uint32_t address) override;

private:
    // What calls on a handle answer: no handle is ever open, so an invalid
    // handle, unless every call is refused.
    uint32_t NoHandle() const
    {
        return refusal_ == status::kFileNotFound ? status::kInvalidHandle : refusal_;
    }

    uint32_t refusal_;
    std::mutex mutex_;
    BusAddresses busAddresses_;
};

} // namespace veldrane
