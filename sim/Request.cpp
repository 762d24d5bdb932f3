/*
 * Turns the enumerators of a logged request into the fixed words of the log and works out a
 * command's data phase from the recorded fields. The direction governs that phase: the length
 * counts only when there is one, and bytes are cut from the input only for data sent to the
 * device. The functions leave the request unchanged and keep no state, so they can be called in
 * any order.
 */
#include "sim/Request.h"

#include <algorithm>
#include <cstddef>

namespace veldrane::sim {

const char* OperationName(Operation operation)
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out an enumerator left out here; a value outside the enumeration ends at "?".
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
    case Operation::LibraryCall:
        return "library-call";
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
    return request.direction == DataDirection::None ? 0 : request.transferLength;
}

Bytes DataSent(const Request& request)
{
    if (request.direction != DataDirection::Out) return {};
    // Both ends are held to the input's size, because the request may ask for more than it
    // brought. With 50 input bytes, offset 44 and length 16, start is 44 and end 50, so 6 bytes
    // come back; with offset 60 both are 50 and the result is empty.
    const size_t start = std::min<size_t>(request.dataOffset, request.input.size());
    const size_t end = std::min<size_t>(start + request.transferLength, request.input.size());
    return Bytes(request.input.begin() + static_cast<std::ptrdiff_t>(start),
                 request.input.begin() + static_cast<std::ptrdiff_t>(end));
}

} // namespace veldrane::sim
