/*
 * Answers every host call without a machine behind it. Calls that open or look up something by
 * name return refusal_, calls on a handle go through NoHandle, and library calls have fixed
 * answers of their own. Memory size, clocks and sleeping come from the real system. The bus
 * address table is the only state that changes, and mutex_ guards it.
 */
#include "host/NullHost.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace veldrane {

Status NullHost::RegistryOpenKey(RegistryKey, const char*, RegistryKey* key)
{
    // Outputs are cleared even though the call fails, so a caller that ignores the status does not
    // go on with a stale key.
    if (key != nullptr) *key = 0;
    return refusal_;
}

Status NullHost::RegistryQueryValue(RegistryKey, const char*, void*, uint32_t*) { return NoHandle(); }
Status NullHost::RegistryEnumKey(RegistryKey, uint32_t, char*, uint32_t*) { return NoHandle(); }
Status NullHost::RegistryCloseKey(RegistryKey) { return NoHandle(); }

Status NullHost::OpenPath(const char*, uint32_t, uint32_t, uint32_t, HostHandle* handle, bool* alreadyExisted)
{
    if (handle != nullptr) *handle = 0;
    if (alreadyExisted != nullptr) *alreadyExisted = false;
    return refusal_;
}

Status NullHost::Control(HostHandle, uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t* returned)
{
    // No bytes are reported as returned, and the output buffer itself stays untouched.
    if (returned != nullptr) *returned = 0;
    return NoHandle();
}

Status NullHost::Read(HostHandle, void*, uint32_t, uint32_t* done)
{
    if (done != nullptr) *done = 0;
    return NoHandle();
}

Status NullHost::Write(HostHandle, const void*, uint32_t, uint32_t* done)
{
    if (done != nullptr) *done = 0;
    return NoHandle();
}

Status NullHost::FileSize(HostHandle, uint64_t*) { return NoHandle(); }
Status NullHost::ClosePath(HostHandle) { return NoHandle(); }
Status NullHost::RemoveFile(const char*) { return refusal_; }
Status NullHost::FindFile(const char*) { return refusal_; }
uint32_t NullHost::LogicalDriveMask() { return 0; }
uint32_t NullHost::DriveType(const char*) { return kDriveNoRootDir; }

uint64_t NullHost::PhysicalMemoryBytes()
{
#if defined(__unix__)
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // Both factors are widened before the multiplication, since long may have 32 bits: 2097152
    // pages of 4096 bytes are 8589934592 bytes, more than 32 bits hold.
    if (pages > 0 && pageSize > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
#endif
    return 0;
}

Status NullHost::PageInformation(uint32_t* pageSize, uint32_t* physicalPages)
{
#if defined(__unix__)
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for a value it cannot tell, so both must be positive. Otherwise neither
    // output is written.
    if (pages > 0 && size > 0 && pageSize != nullptr && physicalPages != nullptr) {
        *pageSize = static_cast<uint32_t>(size);
        *physicalPages = static_cast<uint32_t>(std::min<long>(pages, 0xFFFFFFFFL));
        return status::kOk;
    }
#else
    (void)pageSize;
    (void)physicalPages;
#endif
    return status::kNotSupported;
}

uint32_t NullHost::SystemDirectory(char*, uint32_t) { return 0; }
uint32_t NullHost::WindowsDirectory(char*, uint32_t) { return 0; }
uint32_t NullHost::ExpandEnvironment(const char*, char*, uint32_t) { return 0; }

Status NullHost::OpenLibrary(const char*, HostHandle* library)
{
    if (library != nullptr) *library = 0;
    return status::kModNotFound;
}

Status NullHost::LibraryFunction(HostHandle, const char*, void** function)
{
    if (function != nullptr) *function = nullptr;
    return status::kProcNotFound;
}

// Fixed, unlike the registry and file calls: the refusal given to the constructor does not change
// it.
Status NullHost::CloseLibrary(HostHandle) { return status::kInvalidHandle; }

ArrayLibrary* NullHost::ArrayLibraryCalls(HostHandle) { return nullptr; }

uint32_t NullHost::TickCount()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits, so the count starts again at 0 after about 49.7 days: 4294967300 ms
    // reads as 4. The steady clock does not jump when the wall clock is set.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() & 0xFFFFFFFF);
}

uint32_t NullHost::WallSeconds()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count() & 0xFFFFFFFF);
}

void NullHost::Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

uint32_t NullHost::ToBusAddress(void* pointer)
{
    // ToBus may add to the table, so lookups in FromBusAddress must take the same lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return busAddresses_.ToBus(pointer);
}

void* NullHost::FromBusAddress(uint32_t address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return busAddresses_.FromBus(address);
}

} // namespace veldrane
