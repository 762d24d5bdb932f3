// The "controller" object of family ami: the controller's identity and
// interface, its disks, its logical drives and the faults of its requests.
#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "sim/controllers/MemberDisks.h"
#include "sim/controllers/ami/AmiController.h"
#include "windows/AmiRequests.h"

namespace veldrane::sim {

namespace {

using win::ami::ConfigLayout;

constexpr size_t kVersionBytes = 4;
// One byte less than the field, so that the longest name still leaves a zero behind it.
constexpr size_t kMaxAmiProductName = win::ami::extended::kProductNameEnd - win::ami::extended::kProductName - 1;

constexpr std::pair<const char*, bool> kInterfaces[] = {{"extended", true}, {"basic", false}};
// Names for the usual states. A value without a name, such as 3, can be given as a number
// (ReadLogicalDrive).
constexpr std::pair<const char*, uint8_t> kStates[] = {{"offline", 0}, {"degraded", 1}, {"optimal", 2},
                                                       {"failed", 4},  {"rebuild", 5},  {"standby", 6}};
constexpr std::pair<const char*, AmiRequestKind> kRequests[] = {
    {"identify", AmiRequestKind::Identify},           {"identifyExtended", AmiRequestKind::IdentifyExtended},
    {"configuration", AmiRequestKind::Configuration}, {"configurationExtended", AmiRequestKind::ConfigurationExtended},
    {"passThrough", AmiRequestKind::PassThrough},
};

// The layout sets how many spans, drives and logical drives fit, so controller.extended must be
// read before this is called.
const ConfigLayout& LayoutOf(const AmiControllerSpec& controller)
{
    return controller.extended ? win::ami::kExtendedLayout : win::ami::kBasicLayout;
}

// The size is held to four bytes here because AmiIdentificationReply copies the version without
// checking it.
Bytes VersionBytes(const JsonNode& node)
{
    Bytes bytes = node.Hex();
    if (bytes.size() != kVersionBytes) node.Fail("four version bytes");
    return bytes;
}

// Only the upper limit is checked. A shorter reply is sent as given, without padding.
Bytes WholeReply(const JsonNode& node)
{
    Bytes bytes = node.Hex();
    if (bytes.size() > win::ami::kConfigDataSize) node.Fail("a reply longer than the 25600-byte data area");
    return bytes;
}

// Reads the interface first, since the checks at the end depend on it.
void ReadIdentity(const JsonNode& node, AmiControllerSpec& controller)
{
    if (auto kind = node.Optional("interface")) controller.extended = kind->Named(kInterfaces);
    if (auto hex = node.Optional("identificationHex")) {
        // The builder ignores these fields once the whole reply is given, so giving both is
        // refused instead of dropping them silently.
        for (const char* field : {"firmwareHex", "biosHex", "productName", "memoryMB", "modelCode"}) {
            if (node.Has(field)) node.Required(field).Fail("\"identificationHex\" already gives the whole reply");
        }
        controller.identificationHex = WholeReply(*hex);
    }
    if (auto firmware = node.Optional("firmwareHex")) controller.firmware = VersionBytes(*firmware);
    if (auto bios = node.Optional("biosHex")) controller.bios = VersionBytes(*bios);
    if (auto name = node.Optional("productName")) controller.productName = name->String(kMaxAmiProductName);
    // Memory and model code are each written as 16 bits in the extended identification, hence the
    // limit.
    if (auto memory = node.Optional("memoryMB")) controller.memoryMB = memory->Unsigned(0, 0xFFFF);
    if (auto model = node.Optional("modelCode")) controller.modelCode = model->Unsigned(0, 0xFFFF);
    if (!controller.extended) {
        for (const char* field : {"productName", "modelCode"}) {
            if (node.Has(field)) node.Required(field).Fail("the basic identification has no such field");
        }
        // The default of 64 fits, so a larger value can only have come from the file and Required
        // finds the field.
        if (controller.memoryMB > 0xFF) node.Required("memoryMB").Fail("the basic identification holds 0..255");
    }
}

// The drive need not match a member disk; an address without one only counts as capacity 0 in
// ReadSpan. The limit of 15 lets both numbers fit the packed form's 4 bits.
AmiDriveSpec ReadDrive(const JsonNode& node)
{
    node.ExpectObject({"channel", "target"});
    AmiDriveSpec drive;
    drive.channel = static_cast<uint8_t>(node.Required("channel").Unsigned(0, kMaxMemberAddress));
    drive.target = static_cast<uint8_t>(node.Required("target").Unsigned(0, kMaxMemberAddress));
    return drive;
}

// A span: without "blocks", the smallest capacity of its disks (0 for a drive
// without a disk).
AmiSpanSpec ReadSpan(const JsonNode& node, const AmiControllerSpec& controller)
{
    node.ExpectObject({"blocks", "drives"});
    AmiSpanSpec span;
    const JsonNode drives = node.Required("drives");
    for (const JsonNode& item : drives.Items()) span.drives.push_back(ReadDrive(item));
    // AmiConfigurationReply places drive entries without checking for room, so this limit keeps
    // them inside their span.
    const uint32_t room = win::ami::DrivesPerSpanRoom(LayoutOf(controller));
    if (span.drives.empty() || span.drives.size() > room) {
        drives.Fail("a span has 1 to " + std::to_string(room) + " drives");
    }
    // Given blocks are taken as they are, without comparing them with the disks, so a span can
    // claim more than its drives hold.
    if (auto blocks = node.Optional("blocks")) {
        span.blocks = blocks->Unsigned(0, 0xFFFFFFFFu);
        return span;
    }
    // Starts at the highest value so that the first drive lowers it; the list is known not to be
    // empty. Disks of 1000 and 800 blocks give 800, and one address without a disk makes the span
    // 0.
    span.blocks = 0xFFFFFFFFu;
    for (const AmiDriveSpec& drive : span.drives) {
        span.blocks = std::min(span.blocks, MemberCapacity(controller.members, drive.channel, drive.target));
    }
    return span;
}

// Reads one logical drive and holds it to what a configuration record can express in the
// controller's layout.
AmiLogicalDriveSpec ReadLogicalDrive(const JsonNode& node, const AmiControllerSpec& controller)
{
    node.ExpectObject({"raidLevel", "state", "spans"});
    AmiLogicalDriveSpec drive;
    drive.raidLevel = static_cast<uint8_t>(node.Required("raidLevel").Unsigned(0, 255));
    if (auto state = node.Optional("state")) {
        // A number is taken as the raw state byte, so states outside the table can be simulated
        // too.
        drive.state = state->IsInteger() ? static_cast<uint8_t>(state->Unsigned(0, 255))
                                         : state->Named(kStates, "a number 0..255");
    }
    const JsonNode spans = node.Required("spans");
    for (const JsonNode& item : spans.Items()) drive.spans.push_back(ReadSpan(item, controller));
    const uint32_t room = LayoutOf(controller).maxSpans;
    if (drive.spans.empty() || drive.spans.size() > room) {
        spans.Fail("a logical drive has 1 to " + std::to_string(room) + " spans");
    }
    // The record has a single drives-per-span byte, filled from the first span. Spans of 2 and 3
    // drives would both read as 2.
    for (const AmiSpanSpec& span : drive.spans) {
        if (span.drives.size() != drive.spans[0].drives.size()) spans.Fail("every span has as many drives");
    }
    return drive;
}

// Takes the configuration either as raw bytes or as logical drives, not both, since the raw bytes
// would hide the drives.
void ReadLogicalDrives(const JsonNode& node, AmiControllerSpec& controller)
{
    if (auto hex = node.Optional("configurationHex")) {
        if (node.Has("logicalDrives")) {
            node.Required("logicalDrives").Fail("\"configurationHex\" already gives the whole configuration");
        }
        controller.configurationHex = WholeReply(*hex);
    }
    std::optional<JsonNode> drives = node.Optional("logicalDrives");
    // Without logical drives the list stays empty, and a built configuration reports a count of 0.
    if (!drives) return;
    for (const JsonNode& item : drives->Items()) controller.logicalDrives.push_back(ReadLogicalDrive(item, controller));
    const ConfigLayout& layout = LayoutOf(controller);
    // The whole records that fit behind the header of the data area; the division drops a partial
    // one. The basic and extended layouts differ in record length, so their limits can differ.
    const size_t room = (win::ami::kConfigDataSize - win::ami::config::kFirstRecord) / layout.recordLength;
    if (controller.logicalDrives.size() > room) {
        drives->Fail("the configuration holds at most " + std::to_string(room) + " logical drives");
    }
}

// Reads one fault of exactly one kind. The answering code tests the kinds one after another and
// has no rule for a combination.
AmiFaultSpec ReadAmiFault(const JsonNode& node)
{
    node.ExpectObject({"request", "status", "hostError", "statusUnwritten", "replyBytes", "senseLength"});
    AmiFaultSpec fault;
    fault.request = node.Required("request").Named(kRequests);
    size_t kinds = 0;
    for (const char* field : {"status", "hostError", "statusUnwritten", "replyBytes", "senseLength"}) {
        kinds += node.Has(field) ? 1 : 0;
    }
    if (kinds != 1)
        node.Fail("give one of \"status\", \"hostError\", \"statusUnwritten\", \"replyBytes\", \"senseLength\"");
    if (auto status = node.Optional("status")) fault.status = static_cast<uint8_t>(status->Unsigned(1, 255));
    if (auto error = node.Optional("hostError")) fault.hostError = error->Unsigned(1, 0xFFFFFFFFu);
    if (auto unwritten = node.Optional("statusUnwritten")) {
        // The field's presence already counts as the kind, so false would leave a fault that does
        // nothing.
        if (!unwritten->Bool()) unwritten->Fail("\"statusUnwritten\" is true when given");
        fault.statusUnwritten = true;
    }
    // 0 is allowed: a configuration command then returns no data, and a pass-through returns no
    // bytes at all.
    if (auto bytes = node.Optional("replyBytes")) fault.replyBytes = bytes->Unsigned(0, 0xFFFF);
    if (auto sense = node.Optional("senseLength")) {
        // Only AnswerPassThrough looks at senseLength; on another request the fault would have no
        // effect.
        if (fault.request != AmiRequestKind::PassThrough) sense->Fail("only the pass-through returns sense");
        fault.senseLength = static_cast<uint8_t>(sense->Unsigned(0, 255));
    }
    return fault;
}

void ReadFaults(const JsonNode& node, AmiControllerSpec& controller)
{
    std::set<AmiRequestKind> seen;
    for (const JsonNode& item : node.Items()) {
        AmiFaultSpec fault = ReadAmiFault(item);
        // FaultOf stops at the first match, so a second fault for the same request would never be
        // used. insert reports false for a repeated request.
        if (!seen.insert(fault.request).second) item.Required("request").Fail("this request already has a fault");
        controller.faults.push_back(fault);
    }
}

} // namespace

void ReadAmiController(const JsonNode& node, ControllerSpec& controller)
{
    // A new field must be named in this list as well as read below.
    node.ExpectObject({"family", "portPath", "interface", "firmwareHex", "biosHex", "productName", "memoryMB",
                       "modelCode", "identificationHex", "members", "logicalDrives", "configurationHex", "faults"});
    auto ami = std::make_shared<AmiControllerSpec>();
    if (auto portPath = node.Optional("portPath")) controller.portPath = portPath->Bool();
    // The order matters: the identity sets the interface, whose layout limits the logical drives,
    // and the members must be known before ReadSpan looks up their capacities.
    ReadIdentity(node, *ami);
    if (auto members = node.Optional("members")) ami->members = ReadMemberDisks(*members, kMaxMemberAddress);
    ReadLogicalDrives(node, *ami);
    if (auto faults = node.Optional("faults")) ReadFaults(*faults, *ami);
    // Stored last, so the controller receives the description only once it has been read in full.
    controller.ami = std::move(ami);
}

} // namespace veldrane::sim
