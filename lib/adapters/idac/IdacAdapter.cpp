#include "adapters/idac/IdacAdapter.h"

#include "adapters/DevicePaths.h"
#include "adapters/idac/IdacRequest.h"
#include "adapters/idac/VendorArrayLibrary.h"
#include "common/Bytes.h"
#include "host/Host.h"
#include "ports/PortTable.h"
#include "veldrane.h"
#include "windows/ControlCodes.h"
#include "windows/IdacRequests.h"

#include <algorithm>
#include <cstddef>

namespace veldrane {

namespace {

constexpr const char* kDefaultName = "Quorvel Eta";
constexpr uint32_t kMinimumDataIn = 32;
constexpr uint64_t kMegabyte = 1u << 20;
// Below this the memory status answers alone.
constexpr uint64_t kMemoryStatusEnoughMB = 2047;

} // namespace

IdacAdapter::IdacAdapter(const AdapterContext& context, uint32_t port, uint32_t transferSize)
    : HeldHandleAdapter(context, port, transferSize)
{
    maxTargets_ = kTargetsPerBus;
    SetName(kDefaultName);
}

uint32_t IdacAdapter::ControllerIndex() const
{
    uint32_t index = 0;
    for (uint32_t port = 0; port < portNumber_ && port < context_.ports.Count(); ++port) {
        PortRecord record;
        if (context_.ports.GetPortRecord(port, &record) && (record.adapterClass & 0x0FFFFFFF) == ADAPTER_CLASS_IDAC)
            ++index;
    }
    return index;
}

void IdacAdapter::DriverPath(char* text, std::size_t size) const { RaidDriverPath(text, size, ControllerIndex()); }

uint32_t IdacAdapter::PhysicalMemoryMB() const
{
    Host& host = context_.host;
    const uint64_t reported = host.PhysicalMemoryBytes() / kMegabyte;
    if (reported < kMemoryStatusEnoughMB) return static_cast<uint32_t>(reported);
    // Beyond what the memory status can tell on a 32-bit host: the system's
    // page size and page count, in 64 bits; a page size of 0 tells nothing.
    uint32_t pageSize = 0;
    uint32_t pages = 0;
    uint64_t megabytes = reported;
    if (host.PageInformation(&pageSize, &pages) == status::kOk && pageSize != 0) {
        megabytes = pageSize < kMegabyte ? pages / (kMegabyte / pageSize) : uint64_t{pageSize >> 20} * pages;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(megabytes, UINT32_MAX));
}

uint32_t IdacAdapter::GetHazard()
{
    if (hazardState_ != kHazardUnknown) return hazardState_;
    hazardState_ = PhysicalMemoryMB() > kHazardMemoryMB ? kHazardSet : kHazardNone;
    if (hazardState_ == kHazardSet) {
        char path[kDevicePathRoom];
        DriverPath(path, sizeof path);
        VendorArrayLibrary& library = context_.arrayLibrary;
        ArrayHandle handle = 0;
        if (library.OpenAdapter(path, &handle).Succeeded()) {
            // Zeroed first: a call that fills nothing leaves the number 0,
            // never the remains of the stack, so the hazard stays.
            uint8_t information[kGeneralInformationSize] = {};
            library.GeneralInformation(handle, information);
            library.CloseAdapter(handle);
            if (ReadLe32(information + kHazardNumberOffset) > kHazardSafeNumber) hazardState_ = kHazardNone;
        }
    }
    return hazardState_;
}

Status IdacAdapter::Open()
{
    if (handle_.IsOpen()) return status::kOk;
    if (GetHazard() == kHazardSet) {
        static_cast<void>(handle_.Close()); // the handle is not open; nothing to report
        return status::kHazard;
    }
    char path[kDevicePathRoom];
    DriverPath(path, sizeof path);
    // A driver device that does not open is seen by the commands
    // (status::kOpenFailed).
    static_cast<void>(handle_.Open(path, kAccessRead | kAccessWrite));
    ScanBuses(nullptr);
    return status::kOk;
}

bool IdacAdapter::GetControllerData(uint8_t** data, uint32_t* length)
{
    return SenseArea(data, length, win::idac::kSenseOffset, &IdacSenseLength);
}

Status IdacAdapter::CommandIn(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return Command(channel, target, cdb, cdbLength, true);
}

Status IdacAdapter::CommandOut(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength)
{
    return Command(channel, target, cdb, cdbLength, false);
}

Status IdacAdapter::Command(uint8_t channel, uint8_t target, const uint8_t* cdb, uint32_t cdbLength, bool dataIn)
{
    if (!handle_.IsOpen()) return status::kOpenFailed;
    // The request's block field holds 16 bytes. The driver reaches the data
    // area, and the sense area right in front of it, through their bus
    // addresses.
    uint32_t length = 0;
    uint32_t address = 0;
    const Status checked = CheckCommand(cdb, cdbLength, win::idac::kMaxCdbLength, dataIn, &length, &address);
    if (checked != status::kOk) return checked;
    if (dataIn) length = std::max(length, kMinimumDataIn);
    uint8_t* raw = RawBuffer();

    IdacCommand command;
    command.dataIn = dataIn;
    command.channel = channel;
    command.target = target;
    command.cdb = cdb;
    command.cdbLength = cdbLength;
    command.dataLength = length;
    command.busAddress = address;
    BuildIdacRequest(raw, command);
    uint32_t returned = 0;
    const Status result =
        handle_.Control(win::kIoctlIdacRequest, raw, win::idac::kRequestLength, win::idac::kRequestLength, &returned);
    if (result != status::kOk) return result;
    if (dataIn) return IdacOutcome(raw);
    // The driver reports in the data length how much of the data the disk took.
    return DataOutResult(IdacOutcome(raw), length, raw, returned, offsetof(win::idac::DriverRequest, dataLength),
                         sizeof(uint32_t));
}

} // namespace veldrane
