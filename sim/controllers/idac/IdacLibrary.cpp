/*
 * Answers the calls of the simulated vendor array library from the description of an idac
 * controller. Opening an adapter turns a driver path into a handle that maps to a port number in
 * the machine state, and the information and list calls find their controller through that handle
 * until it is closed. Container entries tie the calls together: the list hands them out, and the
 * container query takes one back and looks up its id. Each call first writes its name and
 * arguments to the log request, so refused and faulted calls are logged too.
 */
#include "sim/controllers/idac/IdacLibrary.h"

#include <algorithm>
#include <cstring>

#include "common/Bytes.h"
#include "sim/controllers/idac/IdacController.h"
#include "sim/devices/Devices.h"
#include "windows/IdacRequests.h"

namespace veldrane::sim {

namespace {

using namespace win::idac;

constexpr uint8_t kEntryTag[8] = {'Q', 'V', 'C', 'O', 'N', 'T', 'N', 'R'};
constexpr uint32_t kFailure = 0;

// The controller behind an open handle; none for a handle the library never
// handed out.
const IdacControllerSpec* ControllerOf(const MachineState& state, ArrayHandle handle)
{
    // Closing a handle erases it from this map, so a closed handle ends here just like one never
    // issued.
    auto it = state.arrayHandles.find(handle);
    if (it == state.arrayHandles.end()) return nullptr;
    const PortSpec* port = state.Port(it->second);
    return port != nullptr && port->controller ? port->controller->idac.get() : nullptr;
}

// Null means that no fault is described and the call goes on. Callers ask only once they have a
// controller, so a bad handle is refused before a fault can answer.
const IdacLibraryFaultSpec* FaultOf(const IdacControllerSpec& controller, ArrayFunction function)
{
    for (const IdacLibraryFaultSpec& fault : controller.libraryFaults) {
        if (fault.function == function) return &fault;
    }
    return nullptr;
}

// The tag at bytes 4-11 is compared before the id in bytes 0-3 is used. Whether the container is
// listed plays no part, so a container reached only as a member of another one is found as well.
const IdacContainerSpec* ContainerOf(const IdacControllerSpec& controller, const uint8_t* entry)
{
    if (std::memcmp(entry + 4, kEntryTag, sizeof kEntryTag) != 0) return nullptr;
    const uint32_t id = ReadLe32(entry);
    for (const IdacContainerSpec& container : controller.containers) {
        if (container.id == id) return &container;
    }
    return nullptr;
}

// Builds the whole record, a fixed part followed by one slot per member; the caller cuts it to
// size. Disks fill the slots when there are some, otherwise the member containers do. A container
// with neither gets the fixed part alone.
Bytes InformationRecord(const IdacContainerSpec& container)
{
    const size_t members = container.disks.empty() ? container.containers.size() : container.disks.size();
    Bytes record(container::kFirstSlot + members * container::kSlotSize, 0);
    record[container::kNumber] = container.number;
    WriteLe32(&record[container::kType], container.type);
    WriteLe32(&record[container::kState], container.state);
    WriteLe32(&record[container::kHidden], container.hidden ? 1 : 0);
    WriteLe32(&record[container::kHostDisk], container.hostDisk);
    WriteLe32(&record[container::kDiskMembers], container.containers.empty() ? 1 : 0);
    WriteLe64(&record[container::kSizeBytes], container.sizeBytes);
    WriteLe32(&record[container::kConditionA], container.conditionA);
    WriteLe32(&record[container::kConditionB], container.conditionB);
    // A stated count changes this number only, not the slots: with two disks and a memberCount of
    // 5, the record says 5 and still holds two slots.
    WriteLe32(&record[container::kMemberCount], container.memberCount.value_or(static_cast<uint32_t>(members)));
    for (size_t k = 0; k < members; ++k) {
        uint8_t* slot = &record[container::kFirstSlot + k * container::kSlotSize];
        if (container.disks.empty()) {
            // The slot gets the same entry the list call hands out, so a caller can pass it back
            // to IdacContainerInfo to descend into the member container.
            IdacContainerEntry(container.containers[k], slot);
        } else {
            slot[container::kSlotChannel] = container.disks[k].first;
            slot[container::kSlotTarget] = container.disks[k].second;
        }
    }
    return record;
}

} // namespace

// Writes 12 bytes without knowing the room behind entry, so the caller has to make sure of it.
void IdacContainerEntry(uint32_t id, uint8_t* entry)
{
    WriteLe32(entry, id);
    std::memcpy(entry + 4, kEntryTag, sizeof kEntryTag);
}

uint32_t IdacOpenAdapter(MachineState& state, const char* deviceName, ArrayHandle* handle, Request& request)
{
    request.name = ArrayFunctionName(ArrayFunction::OpenAdapter);
    request.path = deviceName != nullptr ? deviceName : "";
    std::optional<DeviceName> device = ParseDevicePath(request.path);
    const PortSpec* port = device && device->kind == DeviceKind::RaidDriver ? IdacPort(state, device->number) : nullptr;
    if (port == nullptr || handle == nullptr) return kFailure;
    // Returns before a handle is made, so *handle stays unwritten whatever result the fault
    // states.
    if (const IdacLibraryFaultSpec* fault = FaultOf(*port->controller->idac, ArrayFunction::OpenAdapter))
        return fault->result;
    *handle = state.nextArrayHandle++;
    // Keeps the port number, which ControllerOf resolves anew on each call. Each open takes the
    // next handle value, so two opens of one device give two handles that close independently.
    state.arrayHandles[*handle] = port->number;
    request.index = static_cast<uint32_t>(*handle);
    return kArrayCallSuccess;
}

void IdacCloseAdapter(MachineState& state, ArrayHandle handle, Request& request)
{
    request.name = ArrayFunctionName(ArrayFunction::CloseAdapter);
    request.index = static_cast<uint32_t>(handle);
    // Erasing an unknown handle does nothing, so closing twice does no harm.
    state.arrayHandles.erase(handle);
}

// There is no result to report a refusal with: on an unknown handle, a null record or a described
// fault, the caller's record just stays as it was.
void IdacGeneralInformation(MachineState& state, ArrayHandle handle, void* record, Request& request)
{
    request.name = ArrayFunctionName(ArrayFunction::GeneralInformation);
    request.index = static_cast<uint32_t>(handle);
    const IdacControllerSpec* controller = ControllerOf(state, handle);
    if (controller == nullptr || record == nullptr || FaultOf(*controller, ArrayFunction::GeneralInformation)) return;
    Bytes bytes(general::kSize, 0);
    bytes[general::kMajor] = controller->firmware[0];
    bytes[general::kMinor] = controller->firmware[1];
    bytes[general::kBuild] = controller->firmware[2];
    bytes[general::kStage] = controller->firmware[3];
    WriteLe32(&bytes[general::kNumber], controller->hazardNumber);
    WriteLe32(&bytes[general::kModelCode], controller->modelCode);
    // Megabytes become bytes: the default of 128 gives 134217728.
    WriteLe32(&bytes[general::kMemoryBytes], controller->memoryMB << 20);
    for (size_t i = 0; i < controller->productName.size(); ++i) {
        // Each character becomes a 16-bit little-endian unit. The cast to uint8_t prevents sign
        // extension where char is signed: E9h becomes 00E9h, not FFE9h.
        WriteLe16(&bytes[general::kProductName + 2 * i], static_cast<uint8_t>(controller->productName[i]));
    }
    std::memcpy(record, bytes.data(), bytes.size());
}

// Writes as many entries as fit but counts every listed container, so a caller can compare the
// count with its room and ask again. A null list is accepted with a listSize of 0, which makes the
// call a pure count.
uint32_t IdacContainerList(MachineState& state, ArrayHandle handle, uint32_t* stamp, uint32_t listSize, uint32_t* count,
                           void* list, Request& request)
{
    request.name = ArrayFunctionName(ArrayFunction::ContainerList);
    request.index = static_cast<uint32_t>(handle);
    request.arguments = {listSize};
    const IdacControllerSpec* controller = ControllerOf(state, handle);
    if (controller == nullptr || stamp == nullptr || count == nullptr || (list == nullptr && listSize != 0))
        return kFailure;
    if (const IdacLibraryFaultSpec* fault = FaultOf(*controller, ArrayFunction::ContainerList)) return fault->result;
    auto* out = static_cast<uint8_t*>(list);
    uint32_t listed = 0;
    for (const IdacContainerSpec& container : controller->containers) {
        if (!container.listed) continue;
        // Only whole entries are written: with three listed containers and 30 bytes of room, two
        // entries take 24 bytes, the third would need 36, and the count is still 3. Before "::"
        // the name list means the namespace, not the parameter, because that lookup ignores
        // variables.
        if ((listed + 1) * list::kEntrySize <= listSize)
            IdacContainerEntry(container.id, out + listed * list::kEntrySize);
        ++listed;
    }
    *stamp = controller->stamp;
    *count = controller->listCount.value_or(listed);
    // Here the log holds a number of containers; in IdacContainerInfo the same field holds bytes.
    request.returned = *count;
    return kArrayCallSuccess;
}

uint32_t IdacContainerInfo(MachineState& state, ArrayHandle handle, const void* entry, void* information, uint32_t size,
                           Request& request)
{
    request.name = ArrayFunctionName(ArrayFunction::ContainerInfo);
    request.index = static_cast<uint32_t>(handle);
    request.arguments = {size};
    const IdacControllerSpec* controller = ControllerOf(state, handle);
    if (controller == nullptr || entry == nullptr) return kFailure;
    const auto* bytes = static_cast<const uint8_t*>(entry);
    // Copies a full entry from the caller, so it has to follow the null check. It precedes the
    // fault, so a faulted call still logs which container was asked for.
    request.input.assign(bytes, bytes + list::kEntrySize);
    if (const IdacLibraryFaultSpec* fault = FaultOf(*controller, ArrayFunction::ContainerInfo)) return fault->result;
    const IdacContainerSpec* container = ContainerOf(*controller, bytes);
    if (container == nullptr || (information == nullptr && size != 0)) return kFailure;
    const Bytes record = InformationRecord(*container);
    // A buffer too small gets the front of the record and the call still succeeds; the bytes
    // written go to the log, not to the caller.
    const size_t written = std::min<size_t>(record.size(), size);
    std::memcpy(information, record.data(), written);
    request.returned = static_cast<uint32_t>(written);
    return kArrayCallSuccess;
}

} // namespace veldrane::sim
