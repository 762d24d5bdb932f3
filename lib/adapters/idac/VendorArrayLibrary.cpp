/*
 * Loads a library on demand and forwards calls to it under one mutex. Each forwarding method takes
 * lock_, goes through CallsFor, which runs LoadLocked and looks up the function's entry, and calls
 * through calls_ with the lock still held. The methods ending in Locked, and CallsFor, expect the
 * caller to hold lock_ already; taking it again inside them would deadlock, as std::mutex is not
 * recursive. module_, calls_ and functions_ are filled by a load and cleared together by an
 * unload.
 */
#include "adapters/idac/VendorArrayLibrary.h"

#include "common/Text.h"
#include "windows/Access.h"

#include <cstring>

namespace veldrane {

VendorArrayLibrary::~VendorArrayLibrary() { static_cast<void>(Unload()); } // nothing to report to at unload

Status VendorArrayLibrary::Load()
{
    std::lock_guard<std::mutex> guard(lock_);
    return LoadLocked();
}

Status VendorArrayLibrary::Unload()
{
    std::lock_guard<std::mutex> guard(lock_);
    return UnloadLocked();
}

bool VendorArrayLibrary::Loaded()
{
    std::lock_guard<std::mutex> guard(lock_);
    return module_ != 0;
}

bool VendorArrayLibrary::Resolved(ArrayFunction function)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Reads the table without loading anything, so the answer is false before the first load and
    // again after an unload.
    return functions_[static_cast<uint32_t>(function)] != nullptr;
}

Status VendorArrayLibrary::LoadLocked()
{
    // Tested ahead of the retry window, because a successful load sets attempted_ too and would
    // otherwise be reported as missing for the next 3000 ms.
    if (module_ != 0) return status::kOk;
    // A failed attempt is not repeated within 3000 ms (the difference wraps
    // with the tick count).
    if (attempted_ && host_.TickCount() - lastAttempt_ < kArrayLoadRetryMilliseconds) return status::kModNotFound;

    // Installed: the marker file lies in the system directory. Looking for it
    // is no attempt.
    char path[kMaxPath];
    const uint32_t length = host_.SystemDirectory(path, sizeof path);
    const std::size_t marker = std::strlen(kArrayLibraryMarker);
    // The >= keeps one byte for the terminator: a directory of 19 characters and the marker's 13
    // need 33 bytes, so 32 would be refused.
    if (length == 0 || length + marker >= sizeof path) return status::kModNotFound;
    CopyTerminated(path + length, sizeof path - length, kArrayLibraryMarker);
    if (host_.FindFile(path) != status::kOk) return status::kModNotFound;

    // A local handle, so that module_ stays 0 when the open fails.
    HostHandle module = 0;
    const Status loaded = host_.OpenLibrary(kArrayLibraryName, &module);
    attempted_ = true;
    // Read after the open returns, so the time a slow open takes does not shorten the retry
    // window.
    lastAttempt_ = host_.TickCount();
    if (loaded != status::kOk) return loaded;
    module_ = module;
    calls_ = host_.ArrayLibraryCalls(module);

    // Every name is resolved; one that is missing gives the status but leaves
    // the library loaded with the others.
    Status result = status::kOk;
    for (uint32_t i = 0; i < kArrayFunctionCount; ++i) {
        void* function = nullptr;
        const Status found = host_.LibraryFunction(module, ArrayFunctionName(static_cast<ArrayFunction>(i)), &function);
        // Stores null on failure whatever the lookup left in function, since CallsFor and Resolved
        // test the entry alone.
        functions_[i] = found == status::kOk ? function : nullptr;
        if (found != status::kOk) result = found;
    }
    // An error for a missing name is returned by this load only. module_ is set by now, so later
    // calls get status::kOk at once and the name is not looked up again until the library has been
    // unloaded.
    return result;
}

Status VendorArrayLibrary::UnloadLocked()
{
    if (module_ == 0) return status::kOk;
    // The state below is cleared even when the close fails; the error is only passed on. With
    // attempted_ reset, the next call may load again without waiting.
    const Status closed = host_.CloseLibrary(module_);
    module_ = 0;
    calls_ = nullptr;
    attempted_ = false;
    lastAttempt_ = 0;
    for (void*& function : functions_) function = nullptr;
    return closed;
}

ArrayLibrary* VendorArrayLibrary::CallsFor(ArrayFunction function, Status* loadStatus)
{
    *loadStatus = LoadLocked();
    // The entry decides, not *loadStatus: a load that missed one name returns an error, yet the
    // functions it did find can be called.
    if (calls_ == nullptr || functions_[static_cast<uint32_t>(function)] == nullptr) return nullptr;
    return calls_;
}

ArrayCallResult VendorArrayLibrary::OpenAdapter(const char* deviceName, ArrayHandle* handle)
{
    std::lock_guard<std::mutex> guard(lock_);
    Status loaded = status::kOk;
    ArrayLibrary* calls = CallsFor(ArrayFunction::OpenAdapter, &loaded);
    if (calls == nullptr) return ArrayCallResult::NotCalled(loaded);
    return ArrayCallResult::Answer(calls->OpenAdapter(deviceName, 0, kArrayOpenVersion, 0, handle, 0));
}

void VendorArrayLibrary::CloseAdapter(ArrayHandle handle)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Needed only as the output of CallsFor; this method has no result to carry the status.
    Status loaded = status::kOk;
    if (ArrayLibrary* calls = CallsFor(ArrayFunction::CloseAdapter, &loaded)) calls->CloseAdapter(handle);
}

void VendorArrayLibrary::GeneralInformation(ArrayHandle handle, void* record)
{
    std::lock_guard<std::mutex> guard(lock_);
    Status loaded = status::kOk;
    if (ArrayLibrary* calls = CallsFor(ArrayFunction::GeneralInformation, &loaded))
        calls->GeneralInformation(handle, record);
}

ArrayCallResult VendorArrayLibrary::ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize,
                                                  uint32_t* count, void* list)
{
    std::lock_guard<std::mutex> guard(lock_);
    Status loaded = status::kOk;
    ArrayLibrary* calls = CallsFor(ArrayFunction::ContainerList, &loaded);
    if (calls == nullptr) return ArrayCallResult::NotCalled(loaded);
    return ArrayCallResult::Answer(calls->ContainerList(handle, stamp, listSize, count, list));
}

ArrayCallResult VendorArrayLibrary::ContainerInfo(ArrayHandle handle, const void* entry, void* information,
                                                  uint32_t size)
{
    std::lock_guard<std::mutex> guard(lock_);
    Status loaded = status::kOk;
    ArrayLibrary* calls = CallsFor(ArrayFunction::ContainerInfo, &loaded);
    if (calls == nullptr) return ArrayCallResult::NotCalled(loaded);
    return ArrayCallResult::Answer(calls->ContainerInfo(handle, 0, entry, information, size));
}

} // namespace veldrane
