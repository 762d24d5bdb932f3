/*
 * Carries out the host calls with the ANSI functions of the Windows API and turns their results
 * into Status values. Registry functions return their error number directly, while most others
 * leave it in the thread's last error, which LastError picks up. Two tables hold state, each under
 * its own lock: bus addresses, kept only where pointers are wider than 32 bits, and one call
 * wrapper per loaded array library. Handles pass through as plain integers, and the caller has to
 * close them.
 */
#include "host/Win32Host.h"

#include "common/Status.h"
#include "host/BusAddresses.h"
#include "host/Win32ArrayLibrary.h"

#include <windows.h>

#include <ctime>
#include <map>
#include <mutex>

namespace veldrane {

namespace {

HKEY KeyOf(RegistryKey key) { return key == 0 ? HKEY_LOCAL_MACHINE : reinterpret_cast<HKEY>(key); }
HANDLE HandleOf(HostHandle handle) { return reinterpret_cast<HANDLE>(handle); }
// Must run straight after the failing call, because another API call may overwrite the thread's
// last error.
Status LastError() { return Status::Host(static_cast<uint32_t>(GetLastError())); }
// A registry call's result, which is its error number.
Status RegistryError(LONG error) { return Status::Host(static_cast<uint32_t>(error)); }

// The system's basic information (information class 0) as a 32-bit host
// returns it; only the page size and the physical page count are read.
struct BasicInformation {
    // The system fills this record by offset, so order and widths of the fields must stay,
    // including those not read. With the alignment padding it takes 44 bytes where pointers have 4
    // bytes and 64 where they have 8.
    ULONG reserved;
    ULONG timerResolution;
    ULONG pageSize;
    ULONG numberOfPhysicalPages;
    ULONG lowestPhysicalPageNumber;
    ULONG highestPhysicalPageNumber;
    ULONG allocationGranularity;
    ULONG_PTR minimumUserModeAddress;
    ULONG_PTR maximumUserModeAddress;
    ULONG_PTR activeProcessorsAffinityMask;
    CCHAR numberOfProcessors;
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

} // namespace

// On a 32-bit host a pointer is its own bus address; a 64-bit build keeps a
// table, as the simulated host does.
struct Win32Host::Wide {
    std::mutex lock;
    BusAddresses addresses;
};

struct Win32Host::Libraries {
    std::mutex lock;
    // Keyed by module handle. The wrappers live on the heap, so a pointer given to a caller stays
    // good while other entries come and go.
    std::map<HostHandle, std::unique_ptr<Win32ArrayLibrary>> calls;
};

Win32Host::Win32Host() : libraries_(std::make_unique<Libraries>())
{
    // wide_ doubles as the switch: the address calls use the table when it is set and plain casts
    // when it is null.
    if (sizeof(void*) > 4) wide_ = std::make_unique<Wide>();
}

// Defined here because destroying the nested structs needs their complete types.
Win32Host::~Win32Host() = default;

Status Win32Host::RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key)
{
    HKEY opened = nullptr;
    LONG error = RegOpenKeyExA(KeyOf(parent), subkey, 0, KEY_READ, &opened);
    if (error == ERROR_SUCCESS) *key = reinterpret_cast<RegistryKey>(opened);
    return RegistryError(error);
}

Status Win32Host::RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size)
{
    DWORD room = *size;
    // No type is asked for, so values of any type are accepted. Text may come back without a
    // terminator, which is why ScopedKey::ReadText adds one. The size is written back on failure
    // too; with ERROR_MORE_DATA it is the room needed.
    LONG error = RegQueryValueExA(KeyOf(key), name, nullptr, nullptr, static_cast<BYTE*>(data), &room);
    *size = room;
    return RegistryError(error);
}

Status Win32Host::RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size)
{
    DWORD room = *size;
    // room counts the terminator on the way in but not on the way out: a name of 11 characters
    // needs room 12 and returns 11. On failure *size keeps its old value.
    LONG error = RegEnumKeyExA(KeyOf(key), index, name, &room, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_SUCCESS) *size = room;
    return RegistryError(error);
}

Status Win32Host::RegistryCloseKey(RegistryKey key)
{
    // Key 0 stands for a predefined root that was not opened through RegistryOpenKey, so there is
    // nothing to close.
    return key == 0 ? status::kOk : RegistryError(RegCloseKey(KeyOf(key)));
}

Status Win32Host::OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                           bool* alreadyExisted)
{
    HANDLE opened = CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileA signals failure with INVALID_HANDLE_VALUE, not null. *handle is left alone then.
    if (opened == INVALID_HANDLE_VALUE) return LastError();
    // With OPEN_ALWAYS a successful open still sets the last error to tell an existing file from a
    // new one. It has to be read before any other API call; for other dispositions the answer is
    // false.
    if (alreadyExisted) *alreadyExisted = disposition == OPEN_ALWAYS && GetLastError() == ERROR_ALREADY_EXISTS;
    *handle = reinterpret_cast<HostHandle>(opened);
    return status::kOk;
}

Status Win32Host::Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                          uint32_t outSize, uint32_t* returned)
{
    DWORD done = 0;
    BOOL ok = DeviceIoControl(HandleOf(handle), code, const_cast<void*>(in), inSize, out, outSize, &done, nullptr);
    // The count is stored on failure as well. Nothing between the control call and LastError
    // touches the last error.
    if (returned) *returned = done;
    return ok ? status::kOk : LastError();
}

Status Win32Host::Read(HostHandle handle, void* data, uint32_t size, uint32_t* done)
{
    DWORD count = 0;
    // At the end of a file ReadFile succeeds with a count of 0, so callers must look at *done as
    // well as the status.
    BOOL ok = ReadFile(HandleOf(handle), data, size, &count, nullptr);
    *done = count;
    return ok ? status::kOk : LastError();
}

Status Win32Host::Write(HostHandle handle, const void* data, uint32_t size, uint32_t* done)
{
    DWORD count = 0;
    BOOL ok = WriteFile(HandleOf(handle), data, size, &count, nullptr);
    *done = count;
    return ok ? status::kOk : LastError();
}

Status Win32Host::FileSize(HostHandle handle, uint64_t* size)
{
    LARGE_INTEGER value;
    if (!GetFileSizeEx(HandleOf(handle), &value)) return LastError();
    *size = static_cast<uint64_t>(value.QuadPart);
    return status::kOk;
}

Status Win32Host::ClosePath(HostHandle handle) { return CloseHandle(HandleOf(handle)) ? status::kOk : LastError(); }

Status Win32Host::RemoveFile(const char* path) { return DeleteFileA(path) ? status::kOk : LastError(); }

Status Win32Host::FindFile(const char* path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return LastError();
    // Only the existence matters, so the search handle is released at once.
    FindClose(search);
    return status::kOk;
}

uint32_t Win32Host::LogicalDriveMask() { return static_cast<uint32_t>(GetLogicalDrives()); }

uint32_t Win32Host::DriveType(const char* root) { return static_cast<uint32_t>(GetDriveTypeA(root)); }

uint64_t Win32Host::PhysicalMemoryBytes()
{
    MEMORYSTATUS status;
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
}

Status Win32Host::PageInformation(uint32_t* pageSize, uint32_t* physicalPages)
{
    // ntdll is mapped into every Windows process, so a lookup is enough; it takes no reference and
    // nothing has to be freed.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto query = ntdll ? reinterpret_cast<QuerySystemInformation>(
                             reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
                       : nullptr;
    if (query == nullptr) return status::kProcNotFound;
    BasicInformation information{};
    ULONG length = 0;
    // The query returns an NTSTATUS, not a Windows error number, so any value but 0 becomes one
    // general failure and the outputs stay unset.
    if (query(0, &information, sizeof information, &length) != 0) return status::kGenFailure;
    *pageSize = information.pageSize;
    *physicalPages = information.numberOfPhysicalPages;
    return status::kOk;
}

uint32_t Win32Host::SystemDirectory(char* buffer, uint32_t size) { return GetSystemDirectoryA(buffer, size); }

uint32_t Win32Host::WindowsDirectory(char* buffer, uint32_t size) { return GetWindowsDirectoryA(buffer, size); }

uint32_t Win32Host::ExpandEnvironment(const char* text, char* buffer, uint32_t size)
{
    return ExpandEnvironmentStringsA(text, buffer, size);
}

Status Win32Host::OpenLibrary(const char* name, HostHandle* library)
{
    // From the system folder only: never the current directory, the
    // application's folder or any other folder of the search path.
    HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        // A system without the search flags: name the system folder explicitly.
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, MAX_PATH);
        // Counts folder, backslash and name, and keeps one byte for the terminator: 19 + 1 + 10 =
        // 30 passes, a sum of 259 is the longest that fits. It also catches the larger length
        // reported when the folder did not fit into path.
        if (length == 0 || length + 1 + lstrlenA(name) >= MAX_PATH) return status::kModNotFound;
        lstrcatA(path, "\\");
        lstrcatA(path, name);
        module = LoadLibraryA(path);
    }
    if (module == nullptr) return LastError();
    *library = reinterpret_cast<HostHandle>(module);
    return status::kOk;
}

Status Win32Host::LibraryFunction(HostHandle library, const char* name, void** function)
{
    FARPROC found = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
    if (found == nullptr) return LastError();
    *function = reinterpret_cast<void*>(found);
    return status::kOk;
}

Status Win32Host::CloseLibrary(HostHandle library)
{
    {
        std::lock_guard<std::mutex> guard(libraries_->lock);
        // The wrapper goes before the module, since its function pointers lead into that module
        // and a later load may get the same handle value. The lock is released before FreeLibrary,
        // which can run the library's own exit code.
        libraries_->calls.erase(library);
    }
    return FreeLibrary(reinterpret_cast<HMODULE>(library)) ? status::kOk : LastError();
}

ArrayLibrary* Win32Host::ArrayLibraryCalls(HostHandle library)
{
    if (library == 0) return nullptr;
    std::lock_guard<std::mutex> guard(libraries_->lock);
    // The lookup creates an empty slot for a new handle, which the next line fills. Later calls
    // with that handle get the same wrapper until CloseLibrary drops it.
    std::unique_ptr<Win32ArrayLibrary>& calls = libraries_->calls[library];
    if (!calls) calls = std::make_unique<Win32ArrayLibrary>(reinterpret_cast<HMODULE>(library));
    return calls.get();
}

uint32_t Win32Host::TickCount() { return GetTickCount(); }

uint32_t Win32Host::WallSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

// The leading :: selects the Windows function; without it the method would call itself.
void Win32Host::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

uint32_t Win32Host::ToBusAddress(void* pointer)
{
    // Without a table the cast loses nothing, since pointers have 32 bits there, and no lock is
    // needed.
    if (!wide_) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
    std::lock_guard<std::mutex> guard(wide_->lock);
    return wide_->addresses.ToBus(pointer);
}

void* Win32Host::FromBusAddress(uint32_t address)
{
    if (!wide_) return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
    std::lock_guard<std::mutex> guard(wide_->lock);
    // With the table, an address outside every window handed out gives null.
    return wide_->addresses.FromBus(address);
}

} // namespace veldrane
