/*
 * Plays the host against one MachineState, which is built from a description and then read and
 * changed by the calls for files, drives, memory, libraries, adapters and time. The methods that
 * work on the running machine hold mutex_ while they do so; Record and Answer take no lock and
 * must be called with it held. A logged call fills in a Request and hands it to Record, which
 * writes it to the log file, if there is one, and to the bounded log in memory. Time is virtual
 * and moves only when Sleep or one of the Advance methods adds to it.
 */
#include "sim/Machine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/Status.h"
#include "common/Text.h"
#include "host/Host.h"
#include "host/answers/Environment.h"
#include "sim/RequestText.h"
#include "sim/Text.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/controllers/idac/IdacLibrary.h"
#include "sim/description/DescriptionReader.h"
#include "sim/devices/HostDevices.h"
#include "sim/host/MachineState.h"
#include "sim/host/RegistryLayout.h"
#include "sim/host/Volumes.h"

namespace veldrane::sim {

namespace {
constexpr const char* kVendorLibraryName = "AfaApi.dll";
} // namespace

Machine::Machine(Description description) : state_(std::make_unique<MachineState>(std::move(description)))
{
    MachineState& s = *state_;
    s.logLimit = kDefaultLogLimit;
    BuildRegistry(s.description, &s.registry);
    s.units = BuildUnits(s.description);
    s.members = BuildMembers(s.description);
    for (const std::string& folder :
         {s.description.windowsDirectory, s.description.systemDirectory, s.description.currentDirectory}) {
        s.files.AddFolder(folder);
    }
    // Each volume's root becomes a known folder, so a missing file directly under it is reported
    // as Missing rather than NoFolder.
    for (const VolumeSpec& volume : s.description.volumes) s.files.AddFolder(std::string{volume.letter, ':', '\\'});
    for (const std::string& folder : s.description.folders) s.files.AddFolder(folder);
    // Paths go in without Resolve, so they must be normalized already; AddFile only changes their
    // case.
    for (const FileSpec& file : s.description.files) s.files.AddFile(file.path, file.content);
}

Machine::~Machine() = default;

// Only a DescriptionError becomes a null result with a message of source, place and reason; other
// exceptions pass through to the caller.
std::shared_ptr<Machine> Machine::FromJson(const std::string& text, const std::string& sourceName, std::string* error)
{
    try {
        return std::shared_ptr<Machine>(new Machine(ReadDescription(text)));
    } catch (const DescriptionError& e) {
        if (error != nullptr) {
            *error = sourceName + ": " + (e.place.empty() ? std::string("top level") : e.place) + ": " + e.what();
        }
    }
    return nullptr;
}

std::shared_ptr<Machine> Machine::FromFile(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error != nullptr) *error = path + ": cannot be read";
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return FromJson(text.str(), path, error);
}

bool Machine::WriteLogTo(const std::string& path, std::string* error)
{
    // Mode "w" empties an existing file. The state is touched only once the open has succeeded, so
    // a failure leaves the current log file in use.
    LogFile file(std::fopen(path.c_str(), "w"));
    if (!file) {
        if (error != nullptr) *error = path + ": the request log cannot be written: " + std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    state_->logFile = std::move(file);
    return true;
}

// Needs mutex_ held by the caller. The file gets every request whatever the limit; the limit
// concerns only the log in memory.
uint32_t Machine::Record(Request request)
{
    // Copied first, because the request is moved into the log before the return.
    uint32_t result = request.result;
    if (std::FILE* file = state_->logFile.get()) {
        const std::string line = DescribeRequest(request) + "\n";
        std::fwrite(line.data(), 1, line.size(), file);
        // Flushed after each line, so the file is complete up to the latest request even if the
        // process ends abruptly.
        std::fflush(file);
    }
    MachineState& s = *state_;
    // A limit of 0 needs its own branch: the test below would find the empty log full and pop from
    // it.
    if (s.logLimit == 0) {
        ++s.logDropped;
        return result;
    }
    // With a limit of 3 and A, B, C in the log, D pushes out A and the drop count rises by one.
    // Testing for equality is enough because KeepRequests trims the log whenever the limit falls.
    if (s.log.size() == s.logLimit) {
        s.log.pop_front();
        ++s.logDropped;
    }
    s.log.push_back(std::move(request));
    return result;
}

// Logs the request and turns its result into the caller's status, so the log and the answer cannot
// differ. Like Record, it needs the lock held.
Status Machine::Answer(Request request) { return Status::Host(Record(std::move(request))); }

std::vector<Request> Machine::Log() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<Request>(state_->log.begin(), state_->log.end());
}

// Clears the log in memory and its drop count; the limit and the lines already in the log file
// stay.
void Machine::ClearLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->log.clear();
    state_->logDropped = 0;
}

size_t Machine::DroppedRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->logDropped;
}

void Machine::KeepRequests(size_t limit)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    s.logLimit = limit;
    // Trimmed at once, since Record removes at most one entry per request. Going from 10 entries
    // to a limit of 4 drops 6 and counts them.
    while (s.log.size() > limit) {
        s.log.pop_front();
        ++s.logDropped;
    }
}

size_t Machine::OpenHandleCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->handles.size();
}

size_t Machine::OpenKeyCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->keys.OpenCount();
}

bool Machine::FileContent(const std::string& path, std::vector<uint8_t>* content) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<std::string> full = state_->files.Resolve(path);
    // An unresolvable path and an unknown file both end as null, and the caller's vector is then
    // left unchanged.
    const Bytes* bytes = full ? state_->files.Content(*full) : nullptr;
    if (bytes == nullptr) return false;
    *content = *bytes;
    return true;
}

bool Machine::AssembledImage(uint32_t port, uint8_t bus, uint8_t target, uint8_t lun, std::vector<uint8_t>* image) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const DeviceUnit* unit = UnitOnPort(*state_, port, bus, target, lun);
    // False means either that no unit has this address or that its state holds no assembled image;
    // the output is not touched in either case.
    if (unit == nullptr || !unit->state.assembledImage) return false;
    *image = *unit->state.assembledImage;
    return true;
}

bool Machine::MemberImage(uint32_t port, uint8_t channel, uint8_t target, std::vector<uint8_t>* image) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const DeviceUnit* unit = MemberOnPort(*state_, port, channel, target);
    if (unit == nullptr || !unit->state.assembledImage) return false;
    *image = *unit->state.assembledImage;
    return true;
}

uint32_t Machine::LogicalDriveMask()
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::DriveMask};
    request.returned = DriveMaskOf(*state_);
    Record(request);
    return request.returned;
}

uint32_t Machine::DriveType(const char* root)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::DriveType};
    // A null root is logged as empty text, but DriveTypeOf still receives the null itself.
    request.path = root != nullptr ? root : "";
    request.returned = DriveTypeOf(*state_, root);
    Record(request);
    return request.returned;
}

uint64_t Machine::PhysicalMemoryBytes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    Record(Request{Operation::Memory});
    // Widened before the shift: 4096 MB is 4294967296 bytes, one more than 32 bits can hold.
    return uint64_t{state_->description.memoryMB} << 20;
}

Status Machine::PageInformation(uint32_t* pageSize, uint32_t* physicalPages)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::PageInformation};
    if (pageSize == nullptr || physicalPages == nullptr) {
        request.result = status::kInvalidParameter.Number();
        return Answer(request);
    }
    // The page count is memory divided by page size: 128 MB in pages of 4096 bytes gives 134217728
    // / 4096 = 32768.
    const Description& d = state_->description;
    *pageSize = d.pageSize;
    *physicalPages = static_cast<uint32_t>((uint64_t{d.memoryMB} << 20) / d.pageSize);
    return Answer(request);
}

uint32_t Machine::SystemDirectory(char* buffer, uint32_t size)
{
    return AnswerDirectory(Operation::SystemDirectory, buffer, size);
}

uint32_t Machine::WindowsDirectory(char* buffer, uint32_t size)
{
    return AnswerDirectory(Operation::WindowsDirectory, buffer, size);
}

uint32_t Machine::AnswerDirectory(Operation operation, char* buffer, uint32_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request(operation);
    request.outSize = size;
    // Recorded before the answer is worked out, so the log shows the size offered but not the
    // length returned.
    Record(request);
    const Description& d = state_->description;
    const std::string& text = operation == Operation::SystemDirectory ? d.systemDirectory : d.windowsDirectory;
    return DirectoryAnswer(text, buffer, size);
}

uint32_t Machine::ExpandEnvironment(const char* text, char* buffer, uint32_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::ExpandEnvironment};
    request.outSize = size;
    if (text == nullptr) {
        request.result = status::kInvalidParameter.Number();
        Record(request);
        return 0;
    }
    request.path = text;
    // The value ExpansionAnswer gives is both logged and returned. The 0 for a null text comes
    // with a logged error, which tells it apart.
    const uint32_t needed = ExpansionAnswer(ExpandReferences(text, state_->description.environment), buffer, size);
    request.returned = needed;
    Record(request);
    return needed;
}

Status Machine::OpenLibrary(const char* name, Handle* library)
{
    std::lock_guard<std::mutex> lock(mutex_);
    MachineState& s = *state_;
    Request request{Operation::LibraryLoad};
    request.path = name != nullptr ? name : "";
    // Cleared before any check, so a failed load cannot leave an old handle in the caller's
    // variable.
    if (library != nullptr) *library = 0;
    // Not found is the starting answer; only a load that passes all the checks below replaces it
    // with 0.
    request.result = status::kModNotFound.Number();
    // The one library the machine has, loaded from its system directory only
    // and only when the file lies there.
    const bool plainName = request.path.find_first_of("\\/:") == std::string::npos;
    if (library != nullptr && plainName && EqualsIgnoreCase(request.path, kVendorLibraryName)) {
        std::string path = s.description.systemDirectory;
        path += '\\';
        path += kVendorLibraryName;
        std::optional<std::string> full = s.files.Resolve(path);
        if (full && s.files.Find(*full) == FileStore::Kind::File) {
            *library = s.nextHandle;
            // Each load takes a fresh handle, so a library loaded twice has to be closed twice.
            s.nextHandle += 4;
            s.libraries.insert(*library);
            request.result = 0;
        }
    }
    return Answer(request);
}

Status Machine::LibraryFunction(Handle library, const char* name, void** function)
{
    // Stand-ins for the functions' addresses: never called, the calls go
    // through ArrayLibraryCalls.
    static const char kMarkers[kArrayFunctionCount] = {};
    std::lock_guard<std::mutex> lock(mutex_);
    const MachineState& s = *state_;
    Request request{Operation::LibraryFunction};
    request.name = name != nullptr ? name : "";
    if (function != nullptr) *function = nullptr;
    request.result = status::kProcNotFound.Number();
    // The handle is checked before the name, so a closed library gives the handle error even for a
    // name that exists.
    if (s.libraries.count(library) == 0) {
        request.result = status::kInvalidHandle.Number();
        return Answer(request);
    }
    // A function the description lists as missing is skipped although its name matches, which
    // leaves the not-found result in place. Each function found yields the address of its own
    // marker byte, so the pointers are non-null and distinct.
    for (uint32_t i = 0; i < kArrayFunctionCount; ++i) {
        const auto which = static_cast<ArrayFunction>(i);
        const auto& missing = s.description.missingArrayFunctions;
        if (request.name != ArrayFunctionName(which) ||
            std::find(missing.begin(), missing.end(), which) != missing.end())
            continue;
        if (function != nullptr) *function = const_cast<char*>(&kMarkers[i]);
        request.result = 0;
    }
    return Answer(request);
}

Status Machine::CloseLibrary(Handle library)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::LibraryClose};
    request.result = state_->libraries.erase(library) != 0 ? 0 : status::kInvalidHandle.Number();
    return Answer(request);
}

// The machine itself implements the library's calls, so the pointer lasts as long as the machine
// and must not be deleted by the caller. Asking for it is not logged.
ArrayLibrary* Machine::ArrayLibraryCalls(Handle library)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->libraries.count(library) != 0 ? this : nullptr;
}

uint32_t Machine::OpenAdapter(const char* deviceName, uint32_t reserved1, uint32_t version, uint32_t reserved2,
                              ArrayHandle* handle, uint32_t reserved3)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::LibraryCall};
    request.arguments = {reserved1, version, reserved2, reserved3};
    // The request is passed along so that the adapter code can add to what is logged; it must
    // therefore be recorded after the call.
    request.result = IdacOpenAdapter(*state_, deviceName, handle, request);
    return Record(request);
}

void Machine::CloseAdapter(ArrayHandle handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::LibraryCall};
    IdacCloseAdapter(*state_, handle, request);
    Record(request);
}

void Machine::GeneralInformation(ArrayHandle handle, void* record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::LibraryCall};
    IdacGeneralInformation(*state_, handle, record, request);
    Record(request);
}

uint32_t Machine::ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count, void* list)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::LibraryCall};
    request.result = IdacContainerList(*state_, handle, stamp, listSize, count, list, request);
    return Record(request);
}

uint32_t Machine::ContainerInfo(ArrayHandle handle, uint32_t reserved, const void* entry, void* information,
                                uint32_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::LibraryCall};
    request.result = IdacContainerInfo(*state_, handle, entry, information, size, request);
    // IdacContainerInfo is not given the reserved value, so it is put in front of the arguments
    // that call logged, where it stands in the parameter order.
    request.arguments.insert(request.arguments.begin(), reserved);
    return Record(request);
}

// Reading the clock is not logged, so a caller polling it does not push other requests out of the
// log.
uint32_t Machine::TickCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->TickCount();
}

uint32_t Machine::WallSeconds()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->WallSeconds();
}

// Returns without waiting: the time is only added to the virtual clock, and commands sent to a
// device afterwards run at the later time.
void Machine::Sleep(uint32_t milliseconds)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::Sleep};
    request.milliseconds = milliseconds;
    Record(request);
    state_->elapsedMilliseconds += milliseconds;
}

// Moves the same clock as Sleep but leaves no request in the log.
void Machine::AdvanceMilliseconds(uint64_t milliseconds)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->elapsedMilliseconds += milliseconds;
}

// Takes no lock here, because AdvanceMilliseconds does and locking mutex_ twice in one thread is
// not allowed.
void Machine::AdvanceSeconds(uint64_t seconds) { AdvanceMilliseconds(seconds * 1000); }

// Gives a pointer a 32-bit number, which a wider pointer would not fit; FromBusAddress asks the
// same table for the way back.
uint32_t Machine::ToBusAddress(void* pointer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->busAddresses.ToBus(pointer);
}

void* Machine::FromBusAddress(uint32_t address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->busAddresses.FromBus(address);
}

} // namespace veldrane::sim
