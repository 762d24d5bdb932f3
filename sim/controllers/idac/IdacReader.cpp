// The "controller" object of family idac: the driver device, the general
// information, the containers, the disks behind the controller and the faults
// of the driver and of the vendor library's calls.
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "sim/controllers/MemberDisks.h"
#include "sim/controllers/idac/IdacController.h"
#include "windows/IdacRequests.h"

namespace veldrane::sim {

namespace {

// Characters of the product name the record holds: a name of them all fills
// the field without a zero character.
constexpr size_t kMaxIdacProductName = (win::idac::general::kSize - win::idac::general::kProductName) / 2;
// Member slots a container's record holds in the library's 4608 bytes.
constexpr size_t kMaxMembers = (4608 - win::idac::container::kFirstSlot) / win::idac::container::kSlotSize;

// The names a library fault's "call" may take, each with the call it stands for. ReadArrayFunction
// looks names up here, so a new library call needs its entry before a description can name it.
constexpr std::pair<const char*, ArrayFunction> kFunctions[] = {
    {"FsaOpenAdapterA", ArrayFunction::OpenAdapter},
    {"FsaCloseAdapter", ArrayFunction::CloseAdapter},
    {"FsaGetGeneralInformation", ArrayFunction::GeneralInformation},
    {"FsaGetSmartDeviceInfo", ArrayFunction::SmartDeviceInfo},
    {"FsaGetContainerList", ArrayFunction::ContainerList},
    {"FsaGetContainerInfo", ArrayFunction::ContainerInfo},
};

// Reads a number that may pass 32 bits, which the Unsigned calls in this reader stop at. The type
// test comes first because get would convert other numbers silently: -1, 2.5 and even 5.0 are not
// held as unsigned and are refused.
uint64_t Unsigned64(const JsonNode& node)
{
    if (!node.Value().is_number_unsigned()) node.Fail("an unsigned integer");
    return node.Value().get<uint64_t>();
}

// Writes only the fields the description gives into the caller's spec; an absent one keeps the
// default of IdacControllerSpec.
void ReadInformation(const JsonNode& node, IdacControllerSpec& controller)
{
    node.ExpectObject({"hazardNumber", "firmware", "modelCode", "memoryMB", "productName"});
    if (auto number = node.Optional("hazardNumber")) controller.hazardNumber = number->Unsigned(0, 0xFFFFFFFFu);
    if (auto firmware = node.Optional("firmware")) {
        firmware->ExpectObject({"major", "minor", "build", "stage"});
        // The position in this array is the index into controller.firmware, so the order matters:
        // {"build": 7} alone sets firmware[2] and leaves the other three at their defaults.
        const char* fields[] = {"major", "minor", "build", "stage"};
        for (size_t i = 0; i < 4; ++i) {
            if (auto part = firmware->Optional(fields[i]))
                controller.firmware[i] = static_cast<uint8_t>(part->Unsigned(0, 255));
        }
    }
    if (auto model = node.Optional("modelCode")) controller.modelCode = model->Unsigned(0, 0xFFFFFFFFu);
    // 4095 MB is 4293918720 bytes, the largest whole number of megabytes whose byte count fits 32
    // bits; 4096 MB would be 2^32.
    if (auto memory = node.Optional("memoryMB")) controller.memoryMB = memory->Unsigned(0, 4095);
    if (auto name = node.Optional("productName")) controller.productName = name->String(kMaxIdacProductName);
}

// Only "id" is required; the other fields keep their defaults when absent. One container is read
// without knowledge of the rest, so ReadIdacController checks that ids are unique.
IdacContainerSpec ReadContainer(const JsonNode& node)
{
    node.ExpectObject({"id", "listed", "number", "type", "state", "hidden", "hostDisk", "sizeBytes", "conditionA",
                       "conditionB", "disks", "containers", "memberCount"});
    IdacContainerSpec container;
    container.id = node.Required("id").Unsigned(0, 0xFFFFFFFFu);
    if (auto listed = node.Optional("listed")) container.listed = listed->Bool();
    if (auto number = node.Optional("number")) container.number = static_cast<uint8_t>(number->Unsigned(0, 255));
    if (auto type = node.Optional("type")) container.type = type->Unsigned(0, 0xFFFFFFFFu);
    if (auto state = node.Optional("state")) container.state = state->Unsigned(0, 0xFFFFFFFFu);
    if (auto hidden = node.Optional("hidden")) container.hidden = hidden->Bool();
    if (auto disk = node.Optional("hostDisk")) container.hostDisk = disk->Unsigned(0, 0xFFFFFFFFu);
    if (auto size = node.Optional("sizeBytes")) container.sizeBytes = Unsigned64(*size);
    if (auto a = node.Optional("conditionA")) container.conditionA = a->Unsigned(0, 0xFFFFFFFFu);
    if (auto b = node.Optional("conditionB")) container.conditionB = b->Unsigned(0, 0xFFFFFFFFu);
    // A container is built from disks or from other containers. Presence alone counts, so an empty
    // list beside the other one is refused too; with neither, both vectors stay empty.
    if (node.Has("disks") && node.Has("containers")) node.Fail("give \"disks\" or \"containers\", not both");
    if (auto disks = node.Optional("disks")) {
        for (const JsonNode& item : disks->Items()) {
            item.ExpectObject({"channel", "target"});
            // Channel comes first in the pair, target second. Both are range-checked before the
            // cast narrows them to a byte.
            container.disks.emplace_back(static_cast<uint8_t>(item.Required("channel").Unsigned(0, kMaxMemberAddress)),
                                         static_cast<uint8_t>(item.Required("target").Unsigned(0, kMaxMemberAddress)));
        }
        // A longer list would run past the slots of the container's record; exactly kMaxMembers
        // entries still pass.
        if (container.disks.size() > kMaxMembers) disks->Fail("at most " + std::to_string(kMaxMembers) + " members");
    }
    if (auto members = node.Optional("containers")) {
        // Ids are kept as given, without a lookup: containers are read one after another, so a
        // member may stand later in the description.
        for (const JsonNode& item : members->Items()) container.containers.push_back(item.Unsigned(0, 0xFFFFFFFFu));
        if (container.containers.size() > kMaxMembers)
            members->Fail("at most " + std::to_string(kMaxMembers) + " members");
    }
    // Independent of the lists above: the count is not compared with their sizes, so a description
    // can state a different one.
    if (auto count = node.Optional("memberCount")) container.memberCount = count->Unsigned(0, 0xFFFFFFFFu);
    return container;
}

// "call" is required; without "result" the fault keeps the default result of its spec.
IdacLibraryFaultSpec ReadLibraryFault(const JsonNode& node)
{
    node.ExpectObject({"call", "result"});
    IdacLibraryFaultSpec fault;
    fault.function = ReadArrayFunction(node.Required("call"));
    if (auto result = node.Optional("result")) fault.result = result->Unsigned(0, 0xFFFFFFFFu);
    return fault;
}

IdacDriverFaultSpec ReadDriverFault(const JsonNode& node)
{
    node.ExpectObject({"completion", "hostError"});
    // Two equal answers mean both keys or neither, so this one comparison demands exactly one of
    // them.
    if (node.Has("completion") == node.Has("hostError")) node.Fail("give one of \"completion\", \"hostError\"");
    IdacDriverFaultSpec fault;
    if (auto completion = node.Optional("completion"))
        fault.completion = static_cast<uint8_t>(completion->Unsigned(0, 255));
    // Starts at 1 because 0 is the host's code for success and would not be a failure.
    if (auto error = node.Optional("hostError")) fault.hostError = error->Unsigned(1, 0xFFFFFFFFu);
    return fault;
}

} // namespace

// Outside the unnamed namespace, so that other readers can take call names from the same table.
ArrayFunction ReadArrayFunction(const JsonNode& node) { return node.Named(kFunctions); }

// Collects everything in a new spec and hands it to the controller in the last step, so
// controller.idac never holds a half-read description. "family" is accepted as a key of the same
// object but not read here.
void ReadIdacController(const JsonNode& node, ControllerSpec& controller)
{
    node.ExpectObject({"family", "driverDevice", "information", "stamp", "listCount", "members", "containers",
                       "libraryFaults", "driverFault"});
    auto described = std::make_shared<IdacControllerSpec>();
    if (auto device = node.Optional("driverDevice")) described->driverDevice = device->Bool();
    if (auto information = node.Optional("information")) ReadInformation(*information, *described);
    if (auto stamp = node.Optional("stamp")) described->stamp = stamp->Unsigned(0, 0xFFFFFFFFu);
    if (auto count = node.Optional("listCount")) described->listCount = count->Unsigned(0, 0xFFFFFFFFu);
    if (auto members = node.Optional("members")) described->members = ReadMemberDisks(*members, kMaxMemberAddress);
    if (auto containers = node.Optional("containers")) {
        std::set<uint32_t> ids;
        for (const JsonNode& item : containers->Items()) {
            IdacContainerSpec container = ReadContainer(item);
            // insert reports false for an id already in the set. The failure is placed at the "id"
            // of the later container, not at the whole item.
            if (!ids.insert(container.id).second) item.Required("id").Fail("the id is taken");
            described->containers.push_back(std::move(container));
        }
        size_t listed = 0;
        // Only listed containers count towards the limit: with 90 containers of which 10 are
        // unlisted, the sum is 80 and passes. The message spells the limit out, so it has to
        // change together with kMaxEntries.
        for (const IdacContainerSpec& container : described->containers) listed += container.listed ? 1 : 0;
        if (listed > win::idac::list::kMaxEntries) containers->Fail("at most 80 containers are listed");
    }
    if (auto faults = node.Optional("libraryFaults")) {
        std::set<ArrayFunction> named;
        for (const JsonNode& item : faults->Items()) {
            IdacLibraryFaultSpec fault = ReadLibraryFault(item);
            // Keyed by the call alone: a second fault for the same call is refused even if its
            // result differs, which leaves no question of which one applies.
            if (!named.insert(fault.function).second) item.Fail("one fault per call");
            described->libraryFaults.push_back(fault);
        }
    }
    if (auto fault = node.Optional("driverFault")) described->driverFault = ReadDriverFault(*fault);
    controller.idac = std::move(described);
}

} // namespace veldrane::sim
