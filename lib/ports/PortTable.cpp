/*
 * Builds the port list from the registry's SCSI device map and answers queries from it. The
 * entries are filled first and count_ is stored last, so a count other than 0 tells every thread
 * that the table is complete. GetPortRecord and GetPortNames build it on demand, while DriverName
 * leaves that to its caller. InitiatorId does not use the table and reads the registry on each
 * call.
 */
#include "ports/PortTable.h"

#include "common/Allocator.h"
#include "common/Text.h"
#include "host/ScopedKey.h"
#include "ports/DriverTable.h"
#include "veldrane.h"

#include <cstdio>
#include <cstring>

namespace veldrane {

namespace {

constexpr uint32_t kDriverValueSize = 80;
constexpr uint32_t kSubkeyNameSize = 256;
// A bus number (the path id of a SCSI address) is one byte: no port has more
// buses, whatever keys its registry lists.
constexpr uint32_t kMaxBuses = 256;
constexpr char kInitiatorPrefix[] = "Initiator ID ";
constexpr char kUnknownName[] = "???";

void PortKeyPath(char (&path)[64], uint32_t port)
{
    std::snprintf(path, sizeof path, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port %u", port);
}

// Decimal number at the start of text; 0 when there is none or it does not
// fit 32 bits.
uint32_t LeadingNumber(const char* text)
{
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        // Checking after each digit keeps the 64-bit value from overflowing, however long the
        // text: 4294967295 is returned, 4294967296 gives 0.
        if (value > 0xFFFFFFFFull) return 0;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

PortTable::PortTable(Host& host, Allocator& memory, DriverTable drivers)
    : host_(host), memory_(memory), drivers_(drivers)
{
}

PortTable::~PortTable()
{
    for (PortRecord& entry : entries_) {
        // ownName is either a copy from the allocator or the constant kUnknownName, which must not
        // be released.
        if (entry.ownName && entry.ownName != kUnknownName) memory_.Release(const_cast<char*>(entry.ownName));
        entry.ownName = nullptr;
    }
}

Status PortTable::Build()
{
    // The first check spares later callers the lock; the second catches a table that another
    // thread built while this one waited. A failed build leaves the count at 0, so the next call
    // reads the registry again.
    if (Count() != 0) return status::kOk;
    std::lock_guard<std::mutex> guard(buildLock_);
    if (Count() != 0) return status::kOk;
    return ReadPorts();
}

Status PortTable::ReadPorts()
{
    uint32_t found = 0;
    Status firstError;
    while (found < kMaxPorts) {
        Status error;
        // Ports are numbered without gaps: with keys for 0, 1 and 3 the count is 2. Failing to
        // read a later port just ends the list; only port 0's error is reported.
        if (!ReadPort(found, &error)) {
            if (found == 0) firstError = error;
            break;
        }
        ++found;
    }
    if (found == 0) return firstError;
    // The release store pairs with the acquire load in Count(), so a thread that sees the count
    // also sees the entries written before it.
    count_.store(found, std::memory_order_release);
    return status::kOk;
}

bool PortTable::ReadPort(uint32_t port, Status* error)
{
    char path[64];
    PortKeyPath(path, port);
    ScopedKey key(host_);
    *error = key.Open(0, path);
    if (*error != status::kOk) return false;
    char driver[kDriverValueSize + 1];
    *error = key.ReadText("Driver", driver, sizeof driver);
    if (*error != status::kOk) return false;

    uint32_t buses = 0;
    for (; buses < kMaxBuses; ++buses) {
        char busName[32];
        std::snprintf(busName, sizeof busName, "Scsi Bus %u", buses);
        ScopedKey bus(host_);
        // Buses are counted from 0 up to the first key that does not open.
        if (bus.Open(key.Get(), busName) != status::kOk) break;
    }

    bool matched = false;
    PortRecord& entry = entries_[port];
    entry.driverRow = LookupDriver(drivers_, driver, &matched);
    entry.adapterClass = DriverRowAt(drivers_, entry.driverRow).adapterClass;
    entry.busCount = buses;
    if (!matched) {
        std::size_t length = std::strlen(driver);
        void* copy = nullptr;
        if (memory_.Allocate(length + 1, &copy) == status::kOk) {
            std::memcpy(copy, driver, length + 1);
            entry.ownName = static_cast<const char*>(copy);
        } else {
            entry.ownName = kUnknownName;
        }
    }
    return true;
}

bool PortTable::GetPortRecord(uint32_t port, PortRecord* record)
{
    if (Build() != status::kOk || port >= Count()) return false;
    *record = entries_[port];
    return true;
}

bool PortTable::GetPortNames(uint32_t port, uint32_t* adapterClass, char* driverName80, char* vendorName20)
{
    if (Build() != status::kOk || port >= Count()) {
        *adapterClass = static_cast<uint32_t>(ADAPTER_CLASS_SCSI);
        CopyTerminated(driverName80, 80, kUnknownName);
        CopyTerminated(vendorName20, 20, kUnknownName);
        return false;
    }
    const PortRecord& entry = entries_[port];
    const DriverRow& row = DriverRowAt(drivers_, entry.driverRow);
    *adapterClass = entry.adapterClass;
    CopyTerminated(driverName80, 80, DriverName(port));
    CopyTerminated(vendorName20, 20, (entry.ownName == nullptr && row.vendor) ? row.vendor : kUnknownName);
    return true;
}

const char* PortTable::DriverName(uint32_t port) const
{
    const PortRecord& entry = entries_[port];
    // An unlisted driver has ownName set, so the end row's null name is not returned.
    return entry.ownName ? entry.ownName : DriverRowAt(drivers_, entry.driverRow).name;
}

uint32_t PortTable::InitiatorId(uint32_t port)
{
    char path[80];
    std::snprintf(path, sizeof path, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port %u\\Scsi Bus 0", port);
    ScopedKey key(host_);
    if (key.Open(0, path) != status::kOk) return kNoInitiatorId;
    for (uint32_t index = 0;; ++index) {
        char name[kSubkeyNameSize];
        uint32_t size = sizeof name;
        if (host_.RegistryEnumKey(key.Get(), index, name, &size) != status::kOk) break;
        // Terminates the name inside the buffer whatever size the host reports.
        name[size < sizeof name ? size : sizeof name - 1] = 0;
        if (!StartsWithIgnoringCase(name, kInitiatorPrefix)) continue;
        // "Initiator ID 7" yields 7. A result of 0 also stands for no usable number, so the search
        // moves on to the next subkey.
        uint32_t id = LeadingNumber(name + sizeof kInitiatorPrefix - 1);
        if (id != 0) return id;
    }
    return kNoInitiatorId;
}

} // namespace veldrane
