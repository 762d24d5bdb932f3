/*
 * Ties each controller family's name to its reader and handlers through one table, which the
 * functions below consult instead of testing for families themselves. ReadController finds the row
 * by the name in the description and stores the family in the spec; later, ControllerAnswer and
 * BuildMembers go from that stored family back to the row. A null handler in a row means that the
 * family takes no part in that step.
 */
#include "sim/controllers/ControllerFamilies.h"

#include <array>
#include <iterator>
#include <utility>

#include "sim/controllers/ami/AmiController.h"
#include "sim/controllers/fiber/FiberArray.h"
#include "sim/controllers/idac/IdacController.h"
#include "sim/controllers/mylex/MylexController.h"

namespace veldrane::sim {

namespace {

// A family without a model of its own yet: its object holds its name only.
void ReadFamilyOnly(const JsonNode& node, ControllerSpec&) { node.ExpectObject({"family"}); }

constexpr ControllerFamilyRow kFamilies[] = {
    {"scsi", ControllerFamily::Scsi, &ReadFamilyOnly, nullptr, nullptr, nullptr},
    {"ide", ControllerFamily::Ide, &ReadFamilyOnly, nullptr, nullptr, nullptr},
    {"fiber", ControllerFamily::Fiber, &ReadFiberArray, nullptr, &FiberPassThrough, &FiberMembers},
    {"ami", ControllerFamily::Ami, &ReadAmiController, &AmiMiniport, nullptr, &AmiMembers},
    {"mylex", ControllerFamily::Mylex, &ReadMylexController, &MylexMiniport, nullptr, &MylexMembers},
    {"idac", ControllerFamily::Idac, &ReadIdacController, nullptr, nullptr, &IdacMembers},
};

// Taken from the table at compile time so that both share one order: ReadController uses a
// position in this list directly as an index into kFamilies.
constexpr auto kFamilyNames = [] {
    std::array<const char*, std::size(kFamilies)> names{};
    for (size_t i = 0; i < names.size(); ++i) names[i] = kFamilies[i].name;
    return names;
}();

} // namespace

// Searches by the family field, so the rows need not follow the order of the enumeration. A family
// without a row gets the first one, scsi.
const ControllerFamilyRow& FamilyRow(ControllerFamily family)
{
    for (const ControllerFamilyRow& row : kFamilies) {
        if (row.family == family) return row;
    }
    return kFamilies[0];
}

ControllerSpec ReadController(const JsonNode& node)
{
    if (!node.IsObject()) node.ExpectObject({});
    ControllerSpec controller;
    controller.place = node.Place();
    const ControllerFamilyRow& row = kFamilies[node.Required("family").NameIndex(kFamilyNames)];
    controller.family = row.family;
    // The reader runs last and receives the spec with place and family already set; it has the
    // same node, "family" member included.
    row.read(node, controller);
    return controller;
}

std::optional<CommandOutcome> ControllerAnswer(MachineState& state, uint32_t port, const Bytes& cdbField,
                                               const Bytes& dataOut, uint32_t room, Bytes* logged)
{
    const PortSpec* described = state.Port(port);
    // Three cases leave the command to the unit at its address: an unknown port, a port without a
    // controller, and a family without a pass-through handler.
    if (described == nullptr || !described->controller) return std::nullopt;
    const PassThroughHook hook = FamilyRow(described->controller->family).passThrough;
    if (hook == nullptr) return std::nullopt;
    // The command holds references to the caller's buffers and the port's spec, so it is valid
    // only during this call.
    return hook(state,
                ControllerCommand{*described->controller, port, cdbField, dataOut, room, state.elapsedMilliseconds},
                logged);
}

std::vector<DeviceUnit> BuildMembers(const Description& description)
{
    std::vector<DeviceUnit> members;
    for (const PortSpec& port : description.ports) {
        if (!port.controller) continue;
        const MemberUnits units = FamilyRow(port.controller->family).members;
        if (units == nullptr) continue;
        // Units are moved out of the family's temporary list, and the result follows the order of
        // the ports in the description.
        for (DeviceUnit& unit : units(*port.controller, port.number)) members.push_back(std::move(unit));
    }
    return members;
}

} // namespace veldrane::sim
