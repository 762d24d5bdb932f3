// One request that reached the simulated machine, as its log keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Bytes.h"

namespace veldrane::sim {

enum class Operation {
    Open,
    Close,
    Control,
    Read,
    Write,
    FileSize,
    Remove,
    Find,
    RegistryOpen,
    RegistryQuery,
    RegistryEnum,
    RegistryClose,
    DriveMask,
    DriveType,
    Memory,
    PageInformation,
    SystemDirectory,
    WindowsDirectory,
    ExpandEnvironment,
    LibraryLoad,
    LibraryFunction,
    LibraryClose,
    LibraryCall,
    Sleep,
};

// "open", "registry-query", "library-load", ...
const char* OperationName(Operation operation);

// Direction of a command's data phase: In from the device to the host.
enum class DataDirection { None, In, Out };

// "none", "in", "out".
const char* DirectionName(DataDirection direction);

struct Request {
    explicit Request(Operation what = Operation::Open) : operation(what) {}

    Operation operation;
    // Device or file path as the caller gave it; the full key path below
    // HKEY_LOCAL_MACHINE for registry requests; the text for expansions; the
    // library name for library requests.
    std::string path;
    std::string name; // registry value name, library function name
    // library-call: index is the controller handle, input a container entry,
    // returned the container count or the information bytes written.
    uint32_t code = 0;   // control code
    uint32_t access = 0; // open: access bits
    uint32_t share = 0;  // open: sharing bits
    uint32_t disposition = 0;
    uint32_t index = 0;   // registry-enum: subkey index
    uint32_t inSize = 0;  // control input, bytes written
    uint32_t outSize = 0; // control output room, bytes asked to read, buffer room
    Bytes input;          // control input bytes, written bytes
    Bytes command;        // command descriptor block of a pass-through or a controller's device request
    DataDirection direction = DataDirection::None;
    uint32_t transferLength = 0;     // the command's data phase in bytes, as the request asks for it
    uint32_t dataOffset = 0;         // where a data-out command's data start in the input
    uint32_t milliseconds = 0;       // sleep
    std::vector<uint32_t> arguments; // library-call: the numbers the call was given
    uint32_t returned = 0;           // bytes returned, read or written
    uint32_t result = 0;             // the host error number answered (a library call: its own result), 0 for success
};

// The data phase of a command request (a pass-through, or a command a RAID
// controller takes through the port's miniport call), as the device that read
// the request recorded it: the transfer length the request asks for (0 for a
// request without a data phase), and the data a data-out command sent, the
// bytes of the input from its data offset on, as many as that length (none
// for any other request).
uint32_t TransferLength(const Request& request);
Bytes DataSent(const Request& request);

} // namespace veldrane::sim
