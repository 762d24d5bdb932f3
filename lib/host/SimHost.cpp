/*
 * Passes host calls on to the simulated machine behind machine_. Each method hands over its
 * arguments unchanged and returns the machine's answer as it is, so checks, error numbers and
 * output values are decided there. Nothing is cached, translated or locked in these methods.
 * machine_ is used without a test and must be set before the first call.
 */
#include "host/SimHost.h"

namespace veldrane {

uint32_t SimHost::RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key)
{
    return machine_->RegistryOpenKey(parent, subkey, key);
}

uint32_t SimHost::RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size)
{
    // size goes through as a pointer because it works both ways: the machine reads the room from
    // it and can store the length in it.
    return machine_->RegistryQueryValue(key, name, data, size);
}

uint32_t SimHost::RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size)
{
    return machine_->RegistryEnumKey(key, index, name, size);
}

uint32_t SimHost::RegistryCloseKey(RegistryKey key) { return machine_->RegistryCloseKey(key); }

uint32_t SimHost::OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                           HostHandle* handle, bool* alreadyExisted)
{
    return machine_->OpenPath(path, access, share, disposition, handle, alreadyExisted);
}

uint32_t SimHost::Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                          uint32_t outSize, uint32_t* returned)
{
    // in and out are passed on as given, so a caller that uses one shared buffer for both still
    // has one buffer at the machine.
    return machine_->Control(handle, code, in, inSize, out, outSize, returned);
}

uint32_t SimHost::Read(HostHandle handle, void* data, uint32_t size, uint32_t* done)
{
    return machine_->Read(handle, data, size, done);
}

uint32_t SimHost::Write(HostHandle handle, const void* data, uint32_t size, uint32_t* done)
{
    return machine_->Write(handle, data, size, done);
}

uint32_t SimHost::FileSize(HostHandle handle, uint64_t* size) { return machine_->FileSize(handle, size); }
uint32_t SimHost::ClosePath(HostHandle handle) { return machine_->ClosePath(handle); }
uint32_t SimHost::RemoveFile(const char* path) { return machine_->RemoveFile(path); }
uint32_t SimHost::FindFile(const char* path) { return machine_->FindFile(path); }
uint32_t SimHost::LogicalDriveMask() { return machine_->LogicalDriveMask(); }
uint32_t SimHost::DriveType(const char* root) { return machine_->DriveType(root); }
uint64_t SimHost::PhysicalMemoryBytes() { return machine_->PhysicalMemoryBytes(); }

uint32_t SimHost::PageInformation(uint32_t* pageSize, uint32_t* physicalPages)
{
    return machine_->PageInformation(pageSize, physicalPages);
}

uint32_t SimHost::SystemDirectory(char* buffer, uint32_t size) { return machine_->SystemDirectory(buffer, size); }
uint32_t SimHost::WindowsDirectory(char* buffer, uint32_t size) { return machine_->WindowsDirectory(buffer, size); }

uint32_t SimHost::ExpandEnvironment(const char* text, char* buffer, uint32_t size)
{
    return machine_->ExpandEnvironment(text, buffer, size);
}

uint32_t SimHost::OpenLibrary(const char* name, HostHandle* library) { return machine_->OpenLibrary(name, library); }

uint32_t SimHost::LibraryFunction(HostHandle library, const char* name, void** function)
{
    return machine_->LibraryFunction(library, name, function);
}

uint32_t SimHost::CloseLibrary(HostHandle library) { return machine_->CloseLibrary(library); }
// The three time calls go to the same machine, so a wait made through Sleep and the clocks read
// around it are answered by one object.
uint32_t SimHost::TickCount() { return machine_->TickCount(); }
uint32_t SimHost::WallSeconds() { return machine_->WallSeconds(); }
void SimHost::Sleep(uint32_t milliseconds) { machine_->Sleep(milliseconds); }
// This class keeps no address table of its own. An address must be resolved through the same
// machine that handed it out.
uint32_t SimHost::ToBusAddress(void* pointer) { return machine_->ToBusAddress(pointer); }
void* SimHost::FromBusAddress(uint32_t address) { return machine_->FromBusAddress(address); }

} // namespace veldrane
