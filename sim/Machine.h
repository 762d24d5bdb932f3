// The simulated machine: a host with its registry, files, clock and storage
// devices, built from a host description (docs/host-description.md). It is a
// backend of the library's Host interface (lib/host/Host.h), handed to the
// library by HostFromDescription (lib/host/DescribedHost.h) or directly by a
// test. Every request that reaches the machine is logged (clock reads and bus
// address mapping excepted), and written to the request log file when it has
// one. The log in memory keeps the latest requests only (kDefaultLogLimit, or
// what KeepRequests sets), so a long run stays in flat memory; the file keeps
// every one. All methods may be called from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/Status.h"
#include "host/Host.h"
#include "sim/Request.h"

namespace veldrane::sim {

struct MachineState;
struct Description;
struct HandleEntry;

// Requests the log in memory keeps unless told otherwise: far more than one
// test's calls send, bounded for long runs.
constexpr size_t kDefaultLogLimit = 20000;

class Machine : public Host, public ArrayLibrary {
public:
    using Handle = HostHandle;
    using Key = RegistryKey; // 0 stands for HKEY_LOCAL_MACHINE

    // A machine, or null with *error naming the source, the place (a JSON
    // pointer, or line:column) and what is wrong.
    static std::shared_ptr<Machine> FromJson(const std::string& text, const std::string& sourceName,
                                             std::string* error);
    static std::shared_ptr<Machine> FromFile(const std::string& path, std::string* error);

    ~Machine() override;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Host calls.
    Status RegistryOpenKey(Key parent, const char* subkey, Key* key) override;
    Status RegistryQueryValue(Key key, const char* name, void* data, uint32_t* size) override;
    Status RegistryEnumKey(Key key, uint32_t index, char* name, uint32_t* size) override;
    Status RegistryCloseKey(Key key) override;

    Status OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, Handle* handle,
                    bool* alreadyExisted) override;
    Status Control(Handle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override;
    Status Read(Handle handle, void* data, uint32_t size, uint32_t* done) override;
    Status Write(Handle handle, const void* data, uint32_t size, uint32_t* done) override;
    Status FileSize(Handle handle, uint64_t* size) override;
    Status ClosePath(Handle handle) override;
    Status RemoveFile(const char* path) override;
    Status FindFile(const char* path) override;

    uint32_t LogicalDriveMask() override;
    uint32_t DriveType(const char* root) override;

    uint64_t PhysicalMemoryBytes() override;
    Status PageInformation(uint32_t* pageSize, uint32_t* physicalPages) override;
    uint32_t SystemDirectory(char* buffer, uint32_t size) override;
    uint32_t WindowsDirectory(char* buffer, uint32_t size) override;
    uint32_t ExpandEnvironment(const char* text, char* buffer, uint32_t size) override;

    Status OpenLibrary(const char* name, Handle* library) override;
    Status LibraryFunction(Handle library, const char* name, void** function) override;
    Status CloseLibrary(Handle library) override;
    ArrayLibrary* ArrayLibraryCalls(Handle library) override;

    // The vendor array library's calls, over the machine's IDAC controllers
    // (controllers/idac/IdacLibrary.h).
    uint32_t OpenAdapter(const char* deviceName, uint32_t reserved1, uint32_t version, uint32_t reserved2,
                         ArrayHandle* handle, uint32_t reserved3) override;
    void CloseAdapter(ArrayHandle handle) override;
    void GeneralInformation(ArrayHandle handle, void* record) override;
    uint32_t ContainerList(ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count,
                           void* list) override;
    uint32_t ContainerInfo(ArrayHandle handle, uint32_t reserved, const void* entry, void* information,
                           uint32_t size) override;

    uint32_t TickCount() override;
    uint32_t WallSeconds() override;
    void Sleep(uint32_t milliseconds) override; // moves the virtual clock

    uint32_t ToBusAddress(void* pointer) override;
    void* FromBusAddress(uint32_t address) override;

    // Creates or empties the file at path and from now on appends to it every
    // request the machine logs, one line each (DescribeRequest in
    // sim/RequestText.h), flushed as it is logged. False with *error naming the
    // file and why it cannot be written; the machine then goes on as before.
    bool WriteLogTo(const std::string& path, std::string* error);

    // For tests.
    void AdvanceMilliseconds(uint64_t milliseconds);
    void AdvanceSeconds(uint64_t seconds);
    // The requests logged since the last ClearLog, the latest `limit` of them
    // when more came; DroppedRequests tells how many older ones went.
    std::vector<Request> Log() const;
    void ClearLog();
    size_t DroppedRequests() const;
    // How many requests the log in memory keeps from now on (0: none; the
    // file, when there is one, still gets every request).
    void KeepRequests(size_t limit);
    size_t OpenHandleCount() const;
    size_t OpenKeyCount() const;
    // The content of a file, false when there is none.
    bool FileContent(const std::string& path, std::vector<uint8_t>* content) const;
    // The last firmware image the device at this address of a port received
    // whole by WRITE BUFFER, taken or refused; false when it has none.
    bool AssembledImage(uint32_t port, uint8_t bus, uint8_t target, uint8_t lun, std::vector<uint8_t>* image) const;
    // The same for a member disk of the array behind a port, which the host
    // does not see: the disk at this channel and target of the array.
    bool MemberImage(uint32_t port, uint8_t channel, uint8_t target, std::vector<uint8_t>* image) const;

private:
    explicit Machine(Description description);

    uint32_t AnswerDirectory(Operation operation, char* buffer, uint32_t size);
    Status OpenFile(const std::string& path, uint32_t disposition, bool* alreadyExisted, HandleEntry* open);
    // Appends the request to the log and returns its result.
    uint32_t Record(Request request);
    // Record for a host call: its result is the host's answer.
    Status Answer(Request request);

    mutable std::mutex mutex_;
    std::unique_ptr<MachineState> state_;
};

} // namespace veldrane::sim
