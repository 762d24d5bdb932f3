// Registry calls of the simulated machine: the registry's own answers
// (host/answers/RegistryKeys.h), each logged.
#include "sim/Machine.h"
#include "sim/host/MachineState.h"

namespace veldrane::sim {

// The key work happens in state_->keys under the machine's mutex, apart from the handle table used
// for files and devices. What the log needs to know about the call comes back in info.
Status Machine::RegistryOpenKey(Key parent, const char* subkey, Key* key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::RegistryOpen};
    RegistryCallInfo info;
    request.result = state_->keys.Open(parent, subkey, key, &info).Number();
    request.path = info.path;
    return Answer(request);
}

Status Machine::RegistryQueryValue(Key key, const char* name, void* data, uint32_t* size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::RegistryQuery};
    // The size passed in is noted before Query runs, because Query gets the same pointer and may
    // overwrite it with its own count.
    if (size != nullptr) request.outSize = *size;
    RegistryCallInfo info;
    request.result = state_->keys.Query(key, name, data, size, &info).Number();
    request.name = info.name;
    request.path = info.path;
    request.returned = info.returned;
    return Answer(request);
}

// Logs the index and the size passed in beforehand, then the name, path and count that Enumerate
// reports through info. A null size is handed on as it is and only skipped for the log.
Status Machine::RegistryEnumKey(Key key, uint32_t index, char* name, uint32_t* size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::RegistryEnum};
    request.index = index;
    if (size != nullptr) request.outSize = *size;
    RegistryCallInfo info;
    request.result = state_->keys.Enumerate(key, index, name, size, &info).Number();
    request.name = info.name;
    request.path = info.path;
    request.returned = info.returned;
    return Answer(request);
}

// The path is taken from info after the call, as the key itself carries no text to log.
Status Machine::RegistryCloseKey(Key key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{Operation::RegistryClose};
    RegistryCallInfo info;
    request.result = state_->keys.Close(key, &info).Number();
    request.path = info.path;
    return Answer(request);
}

} // namespace veldrane::sim
