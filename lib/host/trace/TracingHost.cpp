/*
 * Wraps another host and hands the sink one TracedCommand for each control call and each array
 * library call; the remaining calls are forwarded without a trace. Opening stores a name under the
 * new handle, which labels later commands, and closing removes it. The mutex guards these maps and
 * is released before the inner host or the sink is called, so a slow device call does not hold up
 * other threads.
 */
#include "host/trace/TracingHost.h"

#include "host/trace/TraceDecoders.h"

#include <type_traits>
#include <utility>

namespace veldrane {

// With no default case, compilers can warn when a new kind is missing here. A value outside the
// enumeration falls through to "control".
const char* TraceKindName(TraceKind kind)
{
    switch (kind) {
    case TraceKind::PassThrough:
        return "pass-through";
    case TraceKind::AmiMiniport:
        return "ami-miniport";
    case TraceKind::MylexMiniport:
        return "mylex-miniport";
    case TraceKind::IdacRequest:
        return "idac-request";
    case TraceKind::ArrayLibrary:
        return "array-library";
    case TraceKind::Smart:
        return "smart";
    case TraceKind::Control:
        break;
    }
    return "control";
}

const char* TraceDirectionName(TraceDirection direction)
{
    if (direction == TraceDirection::In) return "in";
    return direction == TraceDirection::Out ? "out" : "none";
}

// The vendor array library's calls of one loaded library, each traced.
class TracingHost::TracedLibrary : public ArrayLibrary {
public:
    // Holds the owner by reference and the inner library by plain pointer and owns neither, so
    // both must outlive the calls made through it.
    TracedLibrary(TracingHost& owner, ArrayLibrary* inner, std::string name)
        : owner_(owner), inner_(inner), name_(std::move(name))
    {
    }

    // Lets ArrayLibraryCalls notice that the inner host now gives out another object for the same
    // handle.
    ArrayLibrary* Inner() const { return inner_; }

    uint32_t OpenAdapter(const char* deviceName, uint32_t reserved1, uint32_t version, uint32_t reserved2,
                         ArrayHandle* handle, uint32_t reserved3) override
    {
        // Capturing by reference is sound because Traced runs the function before it returns.
        return Traced(ArrayFunction::OpenAdapter, [&] {
            return inner_->OpenAdapter(deviceName, reserved1, version, reserved2, handle, reserved3);
        });
    }
    void CloseAdapter(ArrayHandle handle) override
    {
        // The call returns nothing, so the traced result stays unset instead of showing 0.
        Traced(ArrayFunction::CloseAdapter, [&] { inner_->CloseAdapter(handle); });
    }
    void GeneralInformation(ArrayHandle handle, void* record) override
    {
        Traced(ArrayFunction::GeneralInformation, [&] { inner_->GeneralInformation(handle, record); });
    }
    uint32_t ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count, void* list) override
    {
        return Traced(ArrayFunction::ContainerList,
                      [&] { return inner_->ContainerList(handle, stamp, listSize, count, list); });
    }
    uint32_t ContainerInfo(ArrayHandle handle, uint32_t reserved, const void* entry, void* information,
                           uint32_t size) override
    {
        return Traced(ArrayFunction::ContainerInfo,
                      [&] { return inner_->ContainerInfo(handle, reserved, entry, information, size); });
    }

private:
    // Times one call and reports it, then returns what it returned. One template serves functions
    // with and without a result.
    template <typename Call>
    auto Traced(ArrayFunction function, Call call) -> decltype(call())
    {
        TracedCommand command;
        command.kind = TraceKind::ArrayLibrary;
        command.path = name_;
        command.call = ArrayFunctionName(function);
        // Read after the command is filled in, so that the preparation does not count as time of
        // the call.
        const Clock::time_point began = Clock::now();
        // Decided at compile time, because a void result cannot be stored in a variable as the
        // other branch does.
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            owner_.Report(command, began, Clock::now());
        } else {
            const auto result = call();
            // Taken before the report, which keeps the sink's own work out of the elapsed time.
            const Clock::time_point ended = Clock::now();
            command.result = result;
            owner_.Report(command, began, ended);
            return result;
        }
    }

    TracingHost& owner_;
    ArrayLibrary* inner_;
    // A copy of its own, so tracing a call needs neither the lock nor a lookup in the owner's
    // maps.
    const std::string name_;
};

// The moment of creation becomes the zero point for the start times of all commands reported
// through this host.
TracingHost::TracingHost(std::shared_ptr<Host> inner, std::shared_ptr<TraceSink> sink)
    : inner_(std::move(inner)), sink_(std::move(sink)), origin_(Clock::now())
{
}

// Defined here because destroying the map of wrappers needs the complete TracedLibrary class,
// which this source file defines.
TracingHost::~TracingHost() = default;

// Returns a copy, as another thread may erase the entry once the lock is released. A handle that
// was not remembered gives an empty name.
std::string TracingHost::NameOf(const std::map<HostHandle, std::string>& names, HostHandle handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = names.find(handle);
    return found != names.end() ? found->second : std::string();
}

void TracingHost::Remember(std::map<HostHandle, std::string>& names, Status opened, const HostHandle* handle,
                           const char* name)
{
    // The status is tested first, so the handle is not read after a failed open.
    if (!opened.Ok() || handle == nullptr || *handle == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Overwrites an older entry, so a number handed out again carries its new name. A null name is
    // stored as empty, since a string cannot be assigned from null.
    names[*handle] = name != nullptr ? name : "";
}

void TracingHost::Report(TracedCommand& command, Clock::time_point began, Clock::time_point ended)
{
    // With the origin at 100 ms, a call from 250 to 253 ms gets start 150 ms and elapsed 3 ms.
    command.start = began - origin_;
    command.elapsed = ended - began;
    sink_->Command(command);
}

// Brackets the inner call with the two decoding steps. The caller gets the inner host's status and
// output unchanged, whatever the trace could make of them.
Status TracingHost::Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                            uint32_t outSize, uint32_t* returned)
{
    TracedCommand command;
    command.path = NameOf(paths_, handle);
    command.inSize = inSize;
    command.outSize = outSize;
    // Read before the call: the reply may overwrite the request.
    const ReplyPlan plan = DecodeRequest(code, in, inSize, &command);
    const Clock::time_point began = Clock::now();
    const Status result = inner_->Control(handle, code, in, inSize, out, outSize, returned);
    const Clock::time_point ended = Clock::now();
    command.result = result.Number();
    // The caller may pass no counter. The size is then taken as 0, and DecodeReply finds no reply
    // field to read.
    command.returned = returned != nullptr ? *returned : 0;
    // After a failed call the output is not read, so status, sense and moved stay unset. The inner
    // host is passed so that a bus address is resolved by the host that ran the request.
    if (result.Ok()) DecodeReply(plan, out, outSize, command.returned, *inner_, &command);
    Report(command, began, ended);
    return result;
}

Status TracingHost::OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                             HostHandle* handle, bool* alreadyExisted)
{
    const Status result = inner_->OpenPath(path, access, share, disposition, handle, alreadyExisted);
    Remember(paths_, result, handle, path);
    return result;
}

Status TracingHost::ClosePath(HostHandle handle)
{
    {
        // Forgotten first: once closed, the host may hand the number out again.
        std::lock_guard<std::mutex> lock(mutex_);
        // The name is gone even if the close then fails; a later command on the handle is traced
        // with an empty path.
        paths_.erase(handle);
    }
    return inner_->ClosePath(handle);
}

Status TracingHost::OpenLibrary(const char* name, HostHandle* library)
{
    const Status result = inner_->OpenLibrary(name, library);
    Remember(libraries_, result, library, name);
    return result;
}

Status TracingHost::CloseLibrary(HostHandle library)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        libraries_.erase(library);
        // Destroys the wrapper before the library it forwards to is closed. Pointers that
        // ArrayLibraryCalls returned for this handle are invalid from here on.
        calls_.erase(library);
    }
    return inner_->CloseLibrary(library);
}

ArrayLibrary* TracingHost::ArrayLibraryCalls(HostHandle library)
{
    ArrayLibrary* inner = inner_->ArrayLibraryCalls(library);
    // A library without these calls gets no wrapper, so callers see the same null as from the
    // inner host.
    if (inner == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<TracedLibrary>& traced = calls_[library];
    // Keeps one wrapper per handle, so repeated requests return the same pointer. If the inner
    // object has changed, the wrapper is replaced and the earlier pointer becomes invalid.
    if (!traced || traced->Inner() != inner) {
        auto name = libraries_.find(library);
        traced = std::make_unique<TracedLibrary>(*this, inner, name != libraries_.end() ? name->second : "");
    }
    // The map keeps ownership; the caller must not delete the pointer.
    return traced.get();
}

// Everything else goes straight through.

Status TracingHost::RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key)
{
    return inner_->RegistryOpenKey(parent, subkey, key);
}

Status TracingHost::RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size)
{
    return inner_->RegistryQueryValue(key, name, data, size);
}

Status TracingHost::RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size)
{
    return inner_->RegistryEnumKey(key, index, name, size);
}

Status TracingHost::RegistryCloseKey(RegistryKey key) { return inner_->RegistryCloseKey(key); }

// Reads and writes on an opened handle leave no entry in the trace, although the handle's path is
// remembered.
Status TracingHost::Read(HostHandle handle, void* data, uint32_t size, uint32_t* done)
{
    return inner_->Read(handle, data, size, done);
}

Status TracingHost::Write(HostHandle handle, const void* data, uint32_t size, uint32_t* done)
{
    return inner_->Write(handle, data, size, done);
}

Status TracingHost::FileSize(HostHandle handle, uint64_t* size) { return inner_->FileSize(handle, size); }
Status TracingHost::RemoveFile(const char* path) { return inner_->RemoveFile(path); }
Status TracingHost::FindFile(const char* path) { return inner_->FindFile(path); }
uint32_t TracingHost::LogicalDriveMask() { return inner_->LogicalDriveMask(); }
uint32_t TracingHost::DriveType(const char* root) { return inner_->DriveType(root); }
uint64_t TracingHost::PhysicalMemoryBytes() { return inner_->PhysicalMemoryBytes(); }

Status TracingHost::PageInformation(uint32_t* pageSize, uint32_t* physicalPages)
{
    return inner_->PageInformation(pageSize, physicalPages);
}

uint32_t TracingHost::SystemDirectory(char* buffer, uint32_t size) { return inner_->SystemDirectory(buffer, size); }
uint32_t TracingHost::WindowsDirectory(char* buffer, uint32_t size) { return inner_->WindowsDirectory(buffer, size); }

uint32_t TracingHost::ExpandEnvironment(const char* text, char* buffer, uint32_t size)
{
    return inner_->ExpandEnvironment(text, buffer, size);
}

// Gives out the inner host's own function, so calls made through it go past the trace; the array
// library is traced through ArrayLibraryCalls instead.
Status TracingHost::LibraryFunction(HostHandle library, const char* name, void** function)
{
    return inner_->LibraryFunction(library, name, function);
}

uint32_t TracingHost::TickCount() { return inner_->TickCount(); }
uint32_t TracingHost::WallSeconds() { return inner_->WallSeconds(); }
void TracingHost::Sleep(uint32_t milliseconds) { inner_->Sleep(milliseconds); }
uint32_t TracingHost::ToBusAddress(void* pointer) { return inner_->ToBusAddress(pointer); }
// Serves outside callers; the sense lookup in Control asks the inner host directly.
void* TracingHost::FromBusAddress(uint32_t address) { return inner_->FromBusAddress(address); }

} // namespace veldrane
