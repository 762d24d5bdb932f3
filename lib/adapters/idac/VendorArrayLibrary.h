// The vendor array library "AfaApi.dll", process-wide: loaded on demand the
// first time one of its calls is made, and only when the controller software
// is installed (the file "\AfaAppSe.dll" in the system directory); unloaded
// when the library is unloaded. A failed load blocks further attempts for
// 3000 ms; a missing marker file is looked for again on every call. Every
// call, the load and the unload hold one lock, so the module never goes away
// under a call on another thread.
//
// Each call first loads the library. When its function resolved it is
// called and its result returned; otherwise the calls with a result answer
// the status of the load (success once the library is loaded, which is still
// no successful call) and the others do nothing.
#pragma once

#include "common/Status.h"
#include "host/ArrayLibrary.h"
#include "host/Host.h"

#include <cstdint>
#include <mutex>

namespace veldrane {

constexpr const char* kArrayLibraryName = "AfaApi.dll";
constexpr const char* kArrayLibraryMarker = "\\AfaAppSe.dll";
constexpr uint32_t kArrayLoadRetryMilliseconds = 3000;
constexpr uint32_t kArrayOpenVersion = 4605; // 11FDh, the interface version FsaOpenAdapterA is given

// What a call with a result answered: the library's own number, where only
// kArrayCallSuccess (1) is success; or, when the call could not be made, the
// status of the load.
class [[nodiscard]] ArrayCallResult {
public:
    static constexpr ArrayCallResult Answer(uint32_t number) { return ArrayCallResult(true, number, {}); }
    static constexpr ArrayCallResult NotCalled(Status load) { return ArrayCallResult(false, 0, load); }

    constexpr bool Succeeded() const { return Answered(kArrayCallSuccess); }
    // Whether the library was called and answered this number.
    constexpr bool Answered(uint32_t number) const { return called_ && number_ == number; }
    // The status of a failure: the load's, or the library's number taken as
    // the host's error; `silent` when neither names one (a load that
    // succeeded without the call's function, or an answer of 0).
    constexpr Status Failure(Status silent) const
    {
        const Status named = called_ ? Status::Host(number_) : load_;
        return named.Ok() ? silent : named;
    }

    friend constexpr bool operator==(const ArrayCallResult&, const ArrayCallResult&) = default;

private:
    constexpr ArrayCallResult(bool called, uint32_t number, Status load) : called_(called), number_(number), load_(load)
    {
    }

    bool called_;
    uint32_t number_;
    Status load_;
};

inline constexpr ArrayCallResult kArrayCallSucceeded = ArrayCallResult::Answer(kArrayCallSuccess);

class VendorArrayLibrary {
public:
    explicit VendorArrayLibrary(Host& host) : host_(host) {}
    ~VendorArrayLibrary();
    VendorArrayLibrary(const VendorArrayLibrary&) = delete;
    VendorArrayLibrary& operator=(const VendorArrayLibrary&) = delete;

    // status::kOk when the library is loaded and every name resolved;
    // status::kModNotFound when it is not installed or an attempt failed less
    // than 3000 ms ago; the host's error of the load or of the last name that
    // did not resolve.
    Status Load();
    // Unloads the library if it is loaded and forgets its functions and the
    // last attempt: status::kOk, or the host's error of the unload.
    Status Unload();
    bool Loaded();
    // Whether a function resolved at the last load.
    bool Resolved(ArrayFunction function);

    // FsaOpenAdapterA (device name, 0, 4605, 0, handle, 0).
    ArrayCallResult OpenAdapter(const char* deviceName, ArrayHandle* handle);
    void CloseAdapter(ArrayHandle handle);
    // FsaGetGeneralInformation into record (the caller's record, of the size
    // the library fills).
    void GeneralInformation(ArrayHandle handle, void* record);
    ArrayCallResult ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count, void* list);
    ArrayCallResult ContainerInfo(ArrayHandle handle, const void* entry, void* information, uint32_t size);

private:
    Status LoadLocked();
    Status UnloadLocked();
    // The calls when the function resolved, after a load; else none, with
    // *loadStatus the status of the load.
    ArrayLibrary* CallsFor(ArrayFunction function, Status* loadStatus);

    Host& host_;
    std::mutex lock_;
    HostHandle module_ = 0;
    ArrayLibrary* calls_ = nullptr;
    bool attempted_ = false;   // a load was tried since the last unload
    uint32_t lastAttempt_ = 0; // tick count of that attempt
    void* functions_[kArrayFunctionCount] = {};
};

} // namespace veldrane
