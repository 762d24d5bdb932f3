// The simulated vendor array library ("AfaApi.dll") over the machine's IDAC
// controllers. The machine loads it when the file "AfaApi.dll" lies in its
// system directory and hands out its calls through Host::ArrayLibraryCalls;
// each call is answered here from the description of the controller whose
// driver device "\\.\ZQNn" the library opened, and logged as a
// "library-call". The caller holds the machine's lock.
//
// A container's 12-byte list entry is its id (4 bytes, little-endian) and the
// tag "QVCONTNR"; an entry with another tag or an unknown id is refused (0).
#pragma once

#include <cstdint>

#include "host/ArrayLibrary.h"
#include "sim/Request.h"
#include "sim/host/MachineState.h"

namespace veldrane::sim {

uint32_t IdacOpenAdapter(MachineState& state, const char* deviceName, ArrayHandle* handle, Request& request);
void IdacCloseAdapter(MachineState& state, ArrayHandle handle, Request& request);
// Fills the 568-byte general information record.
void IdacGeneralInformation(MachineState& state, ArrayHandle handle, void* record, Request& request);
uint32_t IdacContainerList(MachineState& state, ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count,
                           void* list, Request& request);
uint32_t IdacContainerInfo(MachineState& state, ArrayHandle handle, const void* entry, void* information, uint32_t size,
                           Request& request);

// The list entry of a container.
void IdacContainerEntry(uint32_t id, uint8_t* entry);

} // namespace veldrane::sim
