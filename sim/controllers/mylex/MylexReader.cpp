// The "controller" object of family mylex: the controller number, the disks
// behind the controller and the faults of its requests.
#include <memory>

#include "sim/controllers/MemberDisks.h"
#include "sim/controllers/mylex/MylexController.h"
#include "sim/description/DeviceReader.h"

namespace veldrane::sim {

namespace {

// Reads one fault: an optional command it is limited to and exactly one effect. Without "command"
// the field stays empty, and FaultFor matches it to every request.
MylexFaultSpec ReadRequestFault(const JsonNode& node)
{
    node.ExpectObject({"command", "hostError", "status", "replyBytes", "statusUnwritten", "senseLength"});
    MylexFaultSpec fault;
    if (auto command = node.Optional("command")) fault.command = ReadOpcode(*command);
    size_t kinds = 0;
    for (const char* kind : {"hostError", "status", "replyBytes", "statusUnwritten", "senseLength"}) {
        // Counts keys present, not their values: "status" with "replyBytes" makes 2 and is
        // refused, as is a fault with only "command", which makes 0.
        kinds += node.Has(kind) ? 1 : 0;
    }
    if (kinds != 1)
        node.Fail("give one of \"hostError\", \"status\", \"replyBytes\", \"statusUnwritten\", \"senseLength\"");
    if (auto error = node.Optional("hostError")) fault.hostError = error->Unsigned(1, 0xFFFFFFFFu);
    // 0 is excluded because it is the status of a request that succeeded.
    if (auto status = node.Optional("status")) fault.status = static_cast<uint16_t>(status->Unsigned(1, 0xFFFF));
    // An upper limit: ApplyFault takes the smaller of this and the reply's own length, so 0
    // returns nothing and a large value changes nothing.
    if (auto bytes = node.Optional("replyBytes")) fault.replyBytes = bytes->Unsigned(0, 0xFFFF);
    if (auto unwritten = node.Optional("statusUnwritten")) {
        if (!unwritten->Bool()) unwritten->Fail("\"statusUnwritten\" is true when given");
        fault.statusUnwritten = true;
    }
    // Takes effect on device requests only; ApplyFault leaves other replies as they are.
    if (auto sense = node.Optional("senseLength")) fault.senseLength = static_cast<uint8_t>(sense->Unsigned(0, 255));
    return fault;
}

} // namespace

void ReadMylexController(const JsonNode& node, ControllerSpec& controller)
{
    node.ExpectObject({"family", "portPath", "number", "members", "requestFaults"});
    auto described = std::make_shared<MylexControllerSpec>();
    // Stored in the common ControllerSpec, unlike the other keys, which go into the family's own
    // spec.
    if (auto portPath = node.Optional("portPath")) controller.portPath = portPath->Bool();
    if (auto number = node.Optional("number")) described->number = static_cast<uint8_t>(number->Unsigned(0, 254));
    if (auto members = node.Optional("members")) described->members = ReadMemberDisks(*members, kMaxMemberAddress);
    if (auto faults = node.Optional("requestFaults")) {
        // Order is kept because FaultFor returns the first match: a fault without "command" hides
        // all those after it.
        for (const JsonNode& item : faults->Items()) described->faults.push_back(ReadRequestFault(item));
    }
    controller.mylex = std::move(described);
}

} // namespace veldrane::sim
