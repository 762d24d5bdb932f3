/*
 * Turns the JSON text of a simulated host into one Description, section by section. Each section
 * reader takes the root node and the same Description, fills in its own fields and leaves the
 * defaults where a key is absent. The order of the calls matters, because later sections use
 * earlier ones: relative paths need the current directory, the default environment needs the
 * Windows directory, and files are checked against the volumes. Ports are built from the inside
 * out, device into bus into port, with duplicate addresses refused on the way. Errors are raised
 * on the node at fault, so that the message can name its place.
 */
#include "sim/description/DescriptionReader.h"

#include <algorithm>
#include <set>
#include <utility>

#include "common/Bytes.h"
#include "host/answers/VersionResource.h"
#include "sim/Text.h"
#include "sim/controllers/ControllerFamilies.h"
#include "sim/controllers/idac/IdacController.h"
#include "sim/description/DeviceReader.h"
#include "sim/description/JsonReader.h"
#include "sim/description/VolumeReader.h"
#include "sim/host/Files.h"
#include "windows/RegistryTypes.h"

namespace veldrane::sim {

namespace {

// The terminating zero counts as part of the data: "ab" gives 3 bytes, and an empty string gives
// 1.
Bytes StringData(const std::string& text)
{
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Registry numbers are stored low byte first: 0x12345678 becomes 78 56 34 12.
Bytes DwordData(uint32_t value)
{
    Bytes data(4, 0);
    WriteLe32(&data[0], value);
    return data;
}

// A registry value: a string (of type textType), a number (DWORD), or an object
// with one of "string", "expandString", "dword", "hex" (with an optional type).
RegistryValue ReadValue(const JsonNode& node, const std::string& name, uint32_t textType)
{
    RegistryValue value{name, textType, {}};
    if (node.IsString()) {
        value.data = StringData(node.String());
    } else if (node.IsInteger()) {
        value = {name, win::kRegDword, DwordData(node.Unsigned(0, 0xFFFFFFFFu))};
    } else {
        node.ExpectObject({"string", "expandString", "dword", "hex", "type"});
        size_t forms = 0;
        // "type" is allowed as a field but not counted, because it only qualifies "hex" and holds
        // no data itself.
        for (const char* form : {"string", "expandString", "dword", "hex"}) forms += node.Has(form) ? 1 : 0;
        // Past this check exactly one of the four branches below runs, so their order does not
        // matter.
        if (forms != 1) node.Fail("give exactly one of \"string\", \"expandString\", \"dword\", \"hex\"");
        if (node.Has("type") && !node.Has("hex")) node.Fail("\"type\" goes only with \"hex\"");
        if (auto text = node.Optional("string")) value = {name, win::kRegSz, StringData(text->String())};
        if (auto text = node.Optional("expandString")) value = {name, win::kRegExpandSz, StringData(text->String())};
        if (auto number = node.Optional("dword")) {
            value = {name, win::kRegDword, DwordData(number->Unsigned(0, 0xFFFFFFFFu))};
        }
        if (auto hex = node.Optional("hex")) {
            value = {name, win::kRegBinary, hex->Hex()};
            // The number replaces only the type. The bytes stay as written, so a string type given
            // this way gets no terminating zero added.
            if (auto type = node.Optional("type")) value.type = type->Unsigned(0, 11);
        }
    }
    return value;
}

// An empty currentDirectory means there is no base for a relative path, and the error text then
// asks for an absolute one.
std::string ReadPath(const JsonNode& node, const std::string& currentDirectory)
{
    std::optional<std::string> path = NormalizePath(node.String(), currentDirectory);
    if (!path) {
        node.Fail(Quoted(node.String()) + " is not " +
                  (currentDirectory.empty() ? "an absolute path like C:\\WINNT" : "a file path"));
    }
    return *path;
}

// A file or folder of the description, on a volume that can hold it.
std::string ReadStoredPath(const JsonNode& node, const Description& d)
{
    std::string path = ReadPath(node, d.currentDirectory);
    // Relies on the normalized path starting with its drive letter, and on ReadVolumes having run
    // before. Only a volume listed as having no medium is refused here; a letter that matches no
    // listed volume passes.
    for (const VolumeSpec& volume : d.volumes) {
        if (volume.letter == path[0] && volume.medium == VolumeMedium::Missing) {
            node.Fail(std::string("volume ") + volume.letter + ": has no medium to hold it");
        }
    }
    return path;
}

void ReadDirectories(const JsonNode& root, Description& d)
{
    // The current directory is itself read without a base, so it has to be absolute.
    if (auto node = root.Optional("currentDirectory")) d.currentDirectory = ReadPath(*node, "");
    if (auto node = root.Optional("windowsDirectory")) {
        d.windowsDirectory = ReadPath(*node, "");
        // Moving the Windows directory moves the system directory with it: D:\WINNT gives
        // D:\WINNT\system32. An explicit "systemDirectory" is read afterwards and so wins.
        d.systemDirectory = d.windowsDirectory + "\\system32";
    }
    if (auto node = root.Optional("systemDirectory")) d.systemDirectory = ReadPath(*node, "");
}

void ReadEnvironment(const JsonNode& root, Description& d)
{
    std::optional<JsonNode> node = root.Optional("environment");
    if (!node) {
        // These two variables are supplied only when the key is absent. An "environment" object,
        // even an empty one, gets neither of them added, so it has to list them itself if they are
        // wanted.
        d.environment = {{"SystemRoot", d.windowsDirectory}, {"windir", d.windowsDirectory}};
        return;
    }
    std::set<std::string> seen;
    for (const auto& [name, value] : node->Fields()) {
        // Windows separates name and value with '=' and marks a reference with '%', so a name
        // holding either could not be looked up or expanded.
        if (name.empty() || name.find('%') != std::string::npos || name.find('=') != std::string::npos) {
            value.Fail(Quoted(name) + " is not a variable name");
        }
        // Windows ignores case in variable names, so "Path" and "PATH" collide. The spelling given
        // is the one stored.
        if (!seen.insert(UpperAscii(name)).second) value.Fail("variable \"" + name + "\" is given twice");
        d.environment.emplace_back(name, value.String());
    }
}

void ReadMachine(const JsonNode& root, Description& d)
{
    if (auto memory = root.Optional("memory")) {
        memory->ExpectObject({"totalMB", "pageSize"});
        if (auto node = memory->Optional("totalMB")) d.memoryMB = node->Unsigned(1, 1u << 22);
        if (auto node = memory->Optional("pageSize")) {
            d.pageSize = node->Unsigned(512, 1u << 30);
            // n & (n - 1) clears the lowest set bit, which leaves zero only for a power of two:
            // 4096 & 4095 is 0, but 6144 & 6143 is 4096.
            if ((d.pageSize & (d.pageSize - 1)) != 0) node->Fail("the page size must be a power of two");
        }
        // The page count must fit in 32 bits, and the shift is done in 64 bits so that it cannot
        // overflow. The largest memory, 4194304 MB, is 2^42 bytes: with 512-byte pages that is
        // 2^33 pages and refused, with 4096-byte pages 2^30 and accepted. The check also covers a
        // default combined with a single given value.
        if ((uint64_t{d.memoryMB} << 20) / d.pageSize > 0xFFFFFFFFu) memory->Fail("too many pages for the page size");
    }
    if (auto clock = root.Optional("clock")) {
        clock->ExpectObject({"wallSeconds", "tickMilliseconds"});
        if (auto node = clock->Optional("wallSeconds")) d.wallSeconds = node->Unsigned(0, 0xFFFFFFFFu);
        if (auto node = clock->Optional("tickMilliseconds")) d.tickMilliseconds = node->Unsigned(0, 0xFFFFFFFFu);
    }
}

BusSpec ReadBus(const JsonNode& node, bool idePort)
{
    node.ExpectObject({"devices"});
    BusSpec bus;
    std::optional<JsonNode> devices = node.Optional("devices");
    // A bus without "devices" is valid and stays empty.
    if (!devices) return bus;
    std::set<std::pair<uint32_t, uint32_t>> addresses;
    for (const JsonNode& item : devices->Items()) {
        DeviceSpec device = ReadDevice(item, idePort);
        // The address is the pair, so one target may appear several times with different LUNs.
        if (!addresses.insert({device.target, device.lun}).second) {
            item.Fail("target " + std::to_string(device.target) + " LUN " + std::to_string(device.lun) +
                      " is already on this bus");
        }
        bus.devices.push_back(std::move(device));
    }
    if (bus.devices.size() > 255) devices->Fail("more than 255 devices on one bus");
    return bus;
}

PortSpec ReadPort(const JsonNode& node, uint32_t position)
{
    node.ExpectObject({"number", "driver", "initiatorId", "buses", "inquiryCache", "controller"});
    PortSpec port;
    // The position in the list is the default number. If the first port claims number 1 and the
    // second gives none, the second also becomes 1 and ReadPorts refuses it.
    port.number = position;
    if (auto number = node.Optional("number")) port.number = number->Unsigned(0, 255);
    if (auto driver = node.Optional("driver")) port.driver = driver->String();
    if (auto controller = node.Optional("controller")) port.controller = ReadController(*controller);
    if (auto ids = node.Optional("initiatorId")) {
        // A single number is shorthand for a list of one.
        if (ids->IsArray()) {
            for (const JsonNode& id : ids->Items()) port.initiatorIds.push_back(id.Unsigned(0, 255));
        } else {
            port.initiatorIds.push_back(ids->Unsigned(0, 255));
        }
    }
    if (auto buses = node.Optional("buses")) {
        // Every device behind an IDE channel is an IDE device.
        const bool ide = (port.driver && IsIdeDriver(*port.driver)) ||
                         (port.controller && port.controller->family == ControllerFamily::Ide);
        for (const JsonNode& bus : buses->Items()) port.buses.push_back(ReadBus(bus, ide));
        if (port.buses.size() > 255) buses->Fail("more than 255 buses");
    }
    if (!port.initiatorIds.empty() && port.buses.empty()) {
        // Looking the field up again makes the error point at the ids instead of the whole port.
        // The lookup succeeds, because the list can only be non-empty if the field was given.
        node.Required("initiatorId").Fail("initiator ids are listed under bus 0, and the port has no bus");
    }
    if (auto cache = node.Optional("inquiryCache")) {
        cache->ExpectObject({"hex"});
        port.inquiryCache = cache->Required("hex").Hex();
    }
    return port;
}

void ReadPorts(const JsonNode& root, Description& d)
{
    std::optional<JsonNode> ports = root.Optional("ports");
    if (!ports) return;
    std::vector<JsonNode> items = ports->Items();
    for (uint32_t i = 0; i < items.size(); ++i) {
        PortSpec port = ReadPort(items[i], i);
        // Only ports already accepted are compared, so the later of two equal numbers is the one
        // reported.
        for (const PortSpec& other : d.ports) {
            if (other.number == port.number) {
                items[i].Fail("port number " + std::to_string(port.number) + " is already taken");
            }
        }
        d.ports.push_back(std::move(port));
    }
    // Sorting waits until all ports are read, because default numbers come from the position in
    // the list as written.
    std::stable_sort(d.ports.begin(), d.ports.end(),
                     [](const PortSpec& a, const PortSpec& b) { return a.number < b.number; });
}

void ReadServices(const JsonNode& root, Description& d)
{
    std::optional<JsonNode> services = root.Optional("services");
    if (!services) return;
    std::set<std::string> seen;
    for (const auto& [name, node] : services->Fields()) {
        node.ExpectObject({"imagePath"});
        // A backslash separates registry keys, so a name holding one would mean a nested key
        // instead of a service.
        if (name.empty() || name.find('\\') != std::string::npos) node.Fail(Quoted(name) + " is not a key name");
        if (!seen.insert(UpperAscii(name)).second) node.Fail("service \"" + name + "\" is given twice");
        ServiceSpec service{name, std::nullopt};
        if (auto path = node.Optional("imagePath")) {
            // A plain string becomes an expandable string here, while ReadRegistry makes it an
            // ordinary one. Without "imagePath" the service keeps no value at all, which differs
            // from an empty path.
            service.imagePath = ReadValue(*path, "ImagePath", win::kRegExpandSz);
        }
        d.services.push_back(std::move(service));
    }
}

void ReadFiles(const JsonNode& root, Description& d)
{
    if (auto folders = root.Optional("folders")) {
        for (const JsonNode& item : folders->Items()) d.folders.push_back(ReadStoredPath(item, d));
    }
    std::optional<JsonNode> files = root.Optional("files");
    if (!files) return;
    std::set<std::string> seen;
    for (const JsonNode& item : files->Items()) {
        item.ExpectObject({"path", "hex", "text", "fileVersion"});
        JsonNode pathNode = item.Required("path");
        FileSpec file{ReadStoredPath(pathNode, d), {}};
        // Compared after normalizing and without regard to case, so a relative path and its
        // absolute form count as the same file.
        if (!seen.insert(UpperAscii(file.path)).second) pathNode.Fail("file \"" + file.path + "\" is given twice");
        size_t forms = (item.Has("hex") ? 1 : 0) + (item.Has("text") ? 1 : 0) + (item.Has("fileVersion") ? 1 : 0);
        // None of the three is also allowed and gives an empty file.
        if (forms > 1) item.Fail("give at most one of \"hex\", \"text\", \"fileVersion\"");
        if (auto hex = item.Optional("hex")) file.content = hex->Hex();
        if (auto text = item.Optional("text")) {
            std::string content = text->String();
            file.content.assign(content.begin(), content.end());
        }
        if (auto version = item.Optional("fileVersion")) {
            std::string text = version->String(255);
            for (char c : text) {
                // The cast makes the test independent of whether char is signed: a byte of C3h
                // counts as 195 and is refused.
                if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
                    version->Fail("the version text must be printable ASCII");
                }
            }
            // The file holds what VersionResource builds around the text, not the bare text.
            file.content = VersionResource(text);
        }
        d.files.push_back(std::move(file));
    }
}

void ReadRegistry(const JsonNode& root, Description& d)
{
    std::optional<JsonNode> registry = root.Optional("registry");
    if (!registry) return;
    for (const JsonNode& item : registry->Items()) {
        item.ExpectObject({"key", "values", "delete", "deleteValues"});
        RegistryEditSpec edit;
        // The place is copied into the edit, since the JSON document lives only as long as
        // ReadDescription runs.
        edit.place = item.Place();
        JsonNode key = item.Required("key");
        edit.key = key.String();
        // The empty test must come first, because front() and back() need at least one character.
        // The others refuse empty parts: "SYSTEM\Setup" passes, "\SYSTEM", "SYSTEM\" and
        // "SYSTEM\\Setup" do not.
        if (edit.key.empty() || edit.key.front() == '\\' || edit.key.back() == '\\' ||
            edit.key.find("\\\\") != std::string::npos) {
            key.Fail(Quoted(edit.key) + " is not a key path below HKEY_LOCAL_MACHINE");
        }
        if (auto remove = item.Optional("delete")) edit.removeKey = remove->Bool();
        // "delete": false may stand beside values, because the flag's value is tested and not its
        // presence.
        if (edit.removeKey && (item.Has("values") || item.Has("deleteValues"))) {
            item.Fail("a deleted key takes no \"values\" or \"deleteValues\"");
        }
        if (auto values = item.Optional("values")) {
            for (const auto& [name, value] : values->Fields()) {
                edit.values.push_back(ReadValue(value, name, win::kRegSz));
            }
        }
        if (auto names = item.Optional("deleteValues")) {
            for (const JsonNode& name : names->Items()) edit.removeValues.push_back(name.String());
        }
        d.registry.push_back(std::move(edit));
    }
}

} // namespace

Description ReadDescription(const std::string& text)
{
    Json document = ParseDocument(text);
    JsonNode root(document, "");
    root.ExpectObject({"windowsDirectory", "systemDirectory", "currentDirectory", "environment", "memory", "clock",
                       "ports", "services", "folders", "files", "registry", "volumes", "diskRegistry", "arrayLibrary"});
    Description d;
    // Directories come first: the environment copies the Windows directory, and ReadStoredPath
    // completes relative paths with the current one.
    ReadDirectories(root, d);
    ReadEnvironment(root, d);
    ReadMachine(root, d);
    ReadPorts(root, d);
    // Has to precede ReadFiles, which refuses files and folders on a volume without a medium.
    ReadVolumes(root, d);
    ReadDiskRegistry(root, d);
    ReadServices(root, d);
    ReadFiles(root, d);
    ReadRegistry(root, d);
    if (auto library = root.Optional("arrayLibrary")) {
        library->ExpectObject({"missingFunctions"});
        if (auto missing = library->Optional("missingFunctions")) {
            for (const JsonNode& item : missing->Items()) d.missingArrayFunctions.push_back(ReadArrayFunction(item));
        }
    }
    return d;
}

} // namespace veldrane::sim
