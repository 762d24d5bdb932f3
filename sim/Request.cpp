#include "sim/Request.h"

#include <algorithm>
#include <cstddef>

#include "common/Bytes.h"
#include "windows/AmiRequests.h"
#include "windows/ControlCodes.h"
#include "windows/Records.h"

namespace veldrane::sim {

namespace {

// Where the data of a pass-through lies in its input, and how long it is.
struct DataPhase {
    size_t offset = 0;
    uint32_t length = 0;
};

// The data phase of a request that has one: a SCSI_PASS_THROUGH block names
// its data's offset; an AMI controller's pass-through (through the port's
// miniport call) has its data behind its 96 bytes.
bool DataPhaseOf(const Request& request, DataPhase* phase)
{
    if (request.direction == DataDirection::None) return false;
    if (request.code == win::kIoctlScsiMiniport) {
        win::ami::PassThroughRequest block{};
        if (!LoadRecord(request.input.data(), request.input.size(), &block)) return false;
        *phase = {sizeof block, block.dataLength};
    } else {
        win::ScsiPassThrough block{};
        if (!LoadRecord(request.input.data(), request.input.size(), &block)) return false;
        *phase = {block.dataBufferOffset, block.dataTransferLength};
    }
    return phase->length != 0;
}

} // namespace

const char* OperationName(Operation operation)
{
    switch (operation) {
    case Operation::Open:
        return "open";
    case Operation::Close:
        return "close";
    case Operation::Control:
        return "control";
    case Operation::Read:
        return "read";
    case Operation::Write:
        return "write";
    case Operation::FileSize:
        return "file-size";
    case Operation::Remove:
        return "remove";
    case Operation::Find:
        return "find";
    case Operation::RegistryOpen:
        return "registry-open";
    case Operation::RegistryQuery:
        return "registry-query";
    case Operation::RegistryEnum:
        return "registry-enum";
    case Operation::RegistryClose:
        return "registry-close";
    case Operation::DriveMask:
        return "drive-mask";
    case Operation::DriveType:
        return "drive-type";
    case Operation::Memory:
        return "memory";
    case Operation::PageInformation:
        return "page-information";
    case Operation::SystemDirectory:
        return "system-directory";
    case Operation::WindowsDirectory:
        return "windows-directory";
    case Operation::ExpandEnvironment:
        return "expand-environment";
    case Operation::LibraryLoad:
        return "library-load";
    case Operation::LibraryFunction:
        return "library-function";
    case Operation::LibraryClose:
        return "library-close";
    case Operation::Sleep:
        return "sleep";
    }
    return "?";
}

const char* DirectionName(DataDirection direction)
{
    switch (direction) {
    case DataDirection::None:
        return "none";
    case DataDirection::In:
        return "in";
    case DataDirection::Out:
        return "out";
    }
    return "?";
}

uint32_t TransferLength(const Request& request)
{
    DataPhase phase;
    return DataPhaseOf(request, &phase) ? phase.length : 0;
}

Bytes DataSent(const Request& request)
{
    DataPhase phase;
    if (request.direction != DataDirection::Out || !DataPhaseOf(request, &phase)) return {};
    const size_t start = std::min<size_t>(phase.offset, request.input.size());
    const size_t end = std::min<size_t>(start + phase.length, request.input.size());
    return Bytes(request.input.begin() + static_cast<std::ptrdiff_t>(start),
                 request.input.begin() + static_cast<std::ptrdiff_t>(end));
}

} // namespace veldrane::sim
