#include "sim/Request.h"

namespace veldrane::sim {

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

} // namespace veldrane::sim
