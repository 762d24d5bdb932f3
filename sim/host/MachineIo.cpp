// Device and file handles of the simulated machine.
#include <algorithm>
#include <cstring>

#include "common/Status.h"
#include "host/Host.h"
#include "sim/Machine.h"
#include "sim/devices/Devices.h"
#include "sim/devices/HostDevices.h"
#include "sim/host/MachineState.h"
#include "sim/host/Volumes.h"

namespace veldrane::sim {

namespace {

// A null path goes into the request as an empty text, because a std::string cannot be assigned
// from null. Callers still have to test the pointer themselves: OpenPath does so directly,
// RemoveFile and FindFile through Locate.
Request PathRequest(Operation operation, const char* path)
{
    Request request{operation};
    request.path = path != nullptr ? path : "";
    return request;
}

// Copies the path out of the handle entry before the call does its work, so ClosePath can log
// which path it closed after the entry is erased. An unknown handle leaves the path as the request
// was built.
Request HandleRequest(Operation operation, const MachineState& state, Machine::Handle handle)
{
    Request request{operation};
    auto it = state.handles.find(handle);
    if (it != state.handles.end()) request.path = it->second.path;
    return request;
}

// The file of a read or write on handle that needs access, or the error to
// answer.
Status FileForTransfer(MachineState& state, Machine::Handle handle, uint32_t access, const void* data, uint32_t size,
                       HandleEntry** open)
{
    // Null data is accepted together with size 0, so an empty transfer still goes through the
    // handle and access checks below.
    if (data == nullptr && size != 0) return status::kInvalidParameter;
    auto it = state.handles.find(handle);
    if (it == state.handles.end()) return status::kInvalidHandle;
    if (it->second.device) return status::kInvalidFunction;
    // The access tested is the one given to OpenPath and kept in the entry; a handle opened only
    // for reading fails here on a write.
    if ((it->second.access & access) == 0) return status::kAccessDenied;
    *open = &it->second;
    return status::kOk;
}

// Where a path leads: 0 with its absolute form and what stands there (a file
// or a folder); else 123 for a name no file can have, 2 for a missing file, 3
// for an unknown folder.
Status Locate(const FileStore& files, const char* path, std::string* full, FileStore::Kind* kind)
{
    // A null path and a path that Resolve turns down give the same answer, and full and kind then
    // keep the caller's initial values. For the errors below both are already filled in, which
    // OpenFile needs to create a missing file and to ask for the medium.
    std::optional<std::string> resolved = path != nullptr ? files.Resolve(path) : std::nullopt;
    if (!resolved) return status::kInvalidName;
    *full = *resolved;
    *kind = files.Find(*full);
    if (*kind == FileStore::Kind::Missing) return status::kFileNotFound;
    return *kind == FileStore::Kind::NoFolder ? status::kPathNotFound : status::kOk;
}

} // namespace

// Called by OpenPath with the mutex held and open->access already set. Fills in open->path only on
// success; the position stays at 0, the start of the file.
Status Machine::OpenFile(const std::string& path, uint32_t disposition, bool* alreadyExisted, HandleEntry* open)
{
    std::string full;
    FileStore::Kind kind = FileStore::Kind::Missing;
    Status result = Locate(state_->files, path.c_str(), &full, &kind);
    // Tested before the name result, so a bad disposition with an invalid name answers
    // kInvalidParameter.
    if (disposition != kOpenExisting && disposition != kOpenAlways) return status::kInvalidParameter;
    if (result == status::kInvalidName) return result;
    // The medium answers before the file store: a missing one for every open,
    // a write-protected one for writing and for creating.
    const VolumeMedium medium = MediumOf(*state_, full);
    if (medium == VolumeMedium::Missing) return status::kNotReady;
    // Only a missing file in a known folder can be created. With an unknown folder, result is
    // kPathNotFound, creates stays false and the open fails below.
    const bool creates = result == status::kFileNotFound && disposition == kOpenAlways;
    if (medium == VolumeMedium::ReadOnly && ((open->access & kGenericWrite) != 0 || creates)) {
        return status::kWriteProtect;
    }
    // After the file is added, kind still says Missing. The test for alreadyExisted below relies
    // on that to answer false for a file created by this very call.
    if (creates) {
        state_->files.AddFile(full, {});
        result = status::kOk;
    }
    if (!result.Ok()) return result;
    if (kind == FileStore::Kind::Folder) return status::kAccessDenied;
    // Only an open-always tells that the file was there before.
    if (alreadyExisted != nullptr) *alreadyExisted = disposition == kOpenAlways && kind == FileStore::Kind::File;
    open->path = full;
    return status::kOk;
}

// Prepares the entry in a local and adds it to the handle table only when the result is 0, so a
// failed open uses up no handle number and leaves *handle at 0. Failures are answered through
// Answer like successes.
Status Machine::OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, Handle* handle,
                         bool* alreadyExisted)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request = PathRequest(Operation::Open, path);
    request.access = access;
    request.share = share;
    request.disposition = disposition;
    // Cleared up front, so device opens and failed opens report false; only OpenFile can set it to
    // true.
    if (alreadyExisted != nullptr) *alreadyExisted = false;
    if (path == nullptr || handle == nullptr) {
        request.result = status::kInvalidParameter.Number();
        return Answer(request);
    }
    *handle = 0;

    HandleEntry open;
    open.access = access;
    // Device paths are recognised before the file store is asked. For them the disposition is
    // logged but not checked, and the path is kept as given instead of in absolute form.
    std::optional<DeviceName> device = ParseDevicePath(path);
    if (device) {
        open.device = true;
        open.deviceName = *device;
        open.path = path;
        request.result = DeviceExists(s, *device) ? 0 : status::kFileNotFound.Number();
    } else if (std::strncmp(path, "\\\\.\\", 4) == 0) {
        // A path with the device prefix that names no known kind of device must not fall through
        // to OpenFile, where it would be taken for a file path.
        request.result = status::kFileNotFound.Number();
    } else {
        request.result = OpenFile(path, disposition, alreadyExisted, &open).Number();
    }
    if (request.result == 0) {
        *handle = s.nextHandle;
        // Handle numbers rise in steps of 4 from the initial 0x100, so the first opens get 0x100,
        // 0x104 and 0x108. Closing does not lower the counter, so a closed number is not handed
        // out again by the next open.
        s.nextHandle += 4;
        s.handles[*handle] = open;
    }
    return Answer(request);
}

// Checks the buffers first, then the handle, then leaves the code itself to DeviceControl. File
// handles are refused with kInvalidFunction.
Status Machine::Control(Handle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                        uint32_t* returned)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request = HandleRequest(Operation::Control, s, handle);
    request.code = code;
    request.inSize = inSize;
    request.outSize = outSize;
    if (returned != nullptr) *returned = 0;
    if ((in == nullptr && inSize != 0) || (out == nullptr && outSize != 0)) {
        request.result = status::kInvalidParameter.Number();
        return Answer(request);
    }
    // The input is copied before the device runs, so the logged bytes are the ones sent even when
    // in and out are the same buffer and the reply overwrites them.
    if (in != nullptr) request.input.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inSize);

    auto it = s.handles.find(handle);
    if (it == s.handles.end()) {
        request.result = status::kInvalidHandle.Number();
    } else if (!it->second.device) {
        request.result = status::kInvalidFunction.Number();
    } else {
        ControlCall call{
            code,    static_cast<const uint8_t*>(in), inSize, static_cast<uint8_t*>(out), outSize, it->second.access,
            &request};
        request.result = DeviceControl(s, it->second.deviceName, call).Number();
        // A reply that does not fit still reports the bytes it filled.
        bool filled = request.result == 0 || request.result == status::kMoreData.Number();
        // The count is capped at the caller's buffer: a device that reports 40 bytes for an
        // outSize of 24 is logged and returned as 24. With any other error the count is 0.
        request.returned = filled ? std::min(call.returned, outSize) : 0;
    }
    if (returned != nullptr) *returned = request.returned;
    return Answer(request);
}

// Reads from the handle's own position and moves it on. At the end of the file the call succeeds
// with a count of 0.
Status Machine::Read(Handle handle, void* data, uint32_t size, uint32_t* done)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request = HandleRequest(Operation::Read, s, handle);
    request.outSize = size;
    if (done != nullptr) *done = 0;
    HandleEntry* open = nullptr;
    request.result = FileForTransfer(s, handle, kGenericRead, data, size, &open).Number();
    if (request.result == 0) {
        const Bytes& content = *s.files.Content(open->path);
        // A position beyond the content is pulled back to its end; otherwise the subtraction in
        // the next line would wrap around. With 100 bytes, position 90 and size 20, start is 90,
        // count is 10 and the new position is 100.
        size_t start = std::min(open->position, content.size());
        auto count = static_cast<uint32_t>(std::min<size_t>(size, content.size() - start));
        // Skipped for a count of 0 because data may then be null.
        if (count != 0) std::memcpy(data, content.data() + start, count);
        open->position = start + count;
        request.returned = count;
        if (done != nullptr) *done = count;
    }
    return Answer(request);
}

// Overwrites or extends the file at the handle's own position. It writes all of size or nothing,
// so *done is either size or 0.
Status Machine::Write(Handle handle, const void* data, uint32_t size, uint32_t* done)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request = HandleRequest(Operation::Write, s, handle);
    request.inSize = size;
    if (done != nullptr) *done = 0;
    HandleEntry* open = nullptr;
    request.result = FileForTransfer(s, handle, kGenericWrite, data, size, &open).Number();
    // A full medium refuses every write that carries bytes, even one that would only replace
    // existing content; a write of size 0 still succeeds.
    if (request.result == 0 && size != 0 && MediumOf(s, open->path) == VolumeMedium::Full) {
        request.result = status::kDiskFull.Number();
    }
    if (request.result == 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        request.input.assign(bytes, bytes + size);
        Bytes& content = *s.files.Content(open->path);
        // Grows the content before copying, since the copy needs the room and resizing may move
        // the storage that begin() points into. A 10-byte file written at position 8 with 5 bytes
        // grows to 13, and bytes 8 to 12 are replaced. A gap before the position is filled with
        // zeros.
        if (content.size() < open->position + size) content.resize(open->position + size, 0);
        std::copy(bytes, bytes + size, content.begin() + static_cast<std::ptrdiff_t>(open->position));
        open->position += size;
        request.returned = size;
        if (done != nullptr) *done = size;
    }
    return Answer(request);
}

// Needs a file handle but no particular access, unlike Read and Write. On an error *size is left
// untouched.
Status Machine::FileSize(Handle handle, uint64_t* size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request = HandleRequest(Operation::FileSize, s, handle);
    auto it = s.handles.find(handle);
    if (size == nullptr) {
        request.result = status::kInvalidParameter.Number();
    } else if (it == s.handles.end()) {
        request.result = status::kInvalidHandle.Number();
    } else if (it->second.device) {
        request.result = status::kInvalidFunction.Number();
    } else {
        *size = s.files.Content(it->second.path)->size();
    }
    return Answer(request);
}

// Drops only the table entry; the file stays in the store. The erase count is 0 for an unknown
// handle, which includes one closed before.
Status Machine::ClosePath(Handle handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request = HandleRequest(Operation::Close, s, handle);
    request.result = s.handles.erase(handle) != 0 ? 0 : status::kInvalidHandle.Number();
    return Answer(request);
}

// The first failing check decides the answer: invalid name, missing medium, missing file or
// folder, path is a folder, write protection, file in use. Each later check runs only while result
// is still Ok, except that a missing medium overrides a file or folder that was not found.
Status Machine::RemoveFile(const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request = PathRequest(Operation::Remove, path);
    std::string full;
    FileStore::Kind kind = FileStore::Kind::Missing;
    Status result = Locate(s.files, path, &full, &kind);
    const VolumeMedium medium = MediumOf(s, full);
    if (result != status::kInvalidName && medium == VolumeMedium::Missing) result = status::kNotReady;
    if (result.Ok() && kind == FileStore::Kind::Folder) result = status::kAccessDenied;
    if (result.Ok() && medium == VolumeMedium::ReadOnly) result = status::kWriteProtect;
    // Any open file handle on the same absolute path blocks the removal, whatever share mode it
    // was opened with. This also keeps the content in place for Read, Write and FileSize, which
    // look it up by the handle's path. Device entries are passed over, as their path is not an
    // absolute file path.
    bool inUse = std::any_of(s.handles.begin(), s.handles.end(),
                             [&](const auto& entry) { return !entry.second.device && entry.second.path == full; });
    if (result.Ok() && inUse) result = status::kSharingViolation;
    if (result.Ok()) s.files.Remove(full);
    request.result = result.Number();
    return Answer(request);
}

// Succeeds for a folder as well as for a file, since kind is not examined. A missing medium takes
// precedence over a missing file or folder.
Status Machine::FindFile(const char* path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request = PathRequest(Operation::Find, path);
    std::string full;
    FileStore::Kind kind = FileStore::Kind::Missing;
    Status result = Locate(state_->files, path, &full, &kind);
    if (result != status::kInvalidName && MediumOf(*state_, full) == VolumeMedium::Missing) result = status::kNotReady;
    request.result = result.Number();
    return Answer(request);
}

} // namespace veldrane::sim
