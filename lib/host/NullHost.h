// The host without SCSI ports: used where no real backend exists and no host
// description is named, and, answering status::kInvalidData instead, in place
// of a host description that was refused. Registry and file calls fail with
// the refusal; time is the real time and Sleep really sleeps.
#pragma once

#include <mutex>

#include "common/Status.h"
#include "host/BusAddresses.h"
#include "host/Host.h"

namespace veldrane {

class NullHost : public Host {
public:
    explicit NullHost(Status refusal = status::kFileNotFound) : refusal_(refusal) {}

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
    ArrayLibrary* ArrayLibraryCalls(HostHandle library) override;
    uint32_t TickCount() override;
    uint32_t WallSeconds() override;
    void Sleep(uint32_t milliseconds) override;
    uint32_t ToBusAddress(void* pointer) override;
    void* FromBusAddress(uint32_t address) override;

private:
    // What calls on a handle answer: no handle is ever open, so an invalid
    // handle, unless every call is refused.
    Status NoHandle() const { return refusal_ == status::kFileNotFound ? status::kInvalidHandle : refusal_; }

    Status refusal_;
    std::mutex mutex_;
    BusAddresses busAddresses_;
};

} // namespace veldrane
