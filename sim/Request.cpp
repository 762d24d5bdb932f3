#include "sim/Request.h"

#include <algorithm>
#include <cstddef>

#include "common/Bytes.h"
#include "windows/Records.h"

namespace veldrane::sim {

namespace {

// The pass-through block of a request that has a data phase.
bool DataBlock(const Request& request, win::ScsiPassThrough* block)
{
    return request.direction != DataDirection::None && LoadRecord(request.input.data(), request.input.size(), block) &&
           block->dataTransferLength != 0;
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
    win::ScsiPassThrough block{};
    return DataBlock(request, &block) ? block.dataTransferLength : 0;
}

Bytes DataSent(const Request& request)
{
    win::ScsiPassThrough block{};
    if (request.direction != DataDirection::Out || !DataBlock(request, &block)) return {};
    const size_t start = std::min<size_t>(block.dataBufferOffset, request.input.size());
    const size_t end = std::min<size_t>(start + block.dataTransferLength, request.input.size());
    return Bytes(request.input.begin() + static_cast<std::ptrdiff_t>(start),
                 request.input.begin() + static_cast<std::ptrdiff_t>(end));
}

} // namespace veldrane::sim
