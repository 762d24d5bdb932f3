/*
 * Reads volumes and the disk registry from the description's root node into a Description. Small
 * readers each check the allowed fields of one object and convert its values, leaving a spec's
 * default in place where an optional field is absent. ReadVolumes then reconciles the written
 * volumes with the letters carried by CD-ROM devices in d.ports, adding or refusing volumes as
 * needed, and leaves d.volumes sorted by letter with no letter twice. Errors leave as
 * DescriptionError, and d may by then be partly filled.
 */
#include "sim/description/VolumeReader.h"

#include <algorithm>
#include <utility>

#include "sim/Text.h"

namespace veldrane::sim {

namespace {

constexpr std::pair<const char*, VolumeType> kVolumeTypes[] = {
    {"fixed", VolumeType::Fixed},   {"removable", VolumeType::Removable}, {"cdrom", VolumeType::Cdrom},
    {"remote", VolumeType::Remote}, {"ramdisk", VolumeType::Ramdisk},
};

// Names for the numeric fault tolerance types: "stripeWithParity" gives 2. ReadFaultTolerance also
// takes the number itself, so values without a name can be described.
constexpr std::pair<const char*, uint32_t> kFaultTolerance[] = {
    {"mirror", 0}, {"stripe", 1}, {"stripeWithParity", 2}, {"volumeSet", 3}, {"none", 4}, {"wholeDisk", 5},
};

// Folding to upper case comes before the range check, so "c" gives C and the duplicate check in
// ReadVolumes can compare plain characters. "C:" is refused because it has two characters, and the
// message quotes the text as written.
char ReadLetter(const JsonNode& node)
{
    std::string text = UpperAscii(node.String());
    if (text.size() != 1 || text[0] < 'A' || text[0] > 'Z') {
        node.Fail(Quoted(node.String()) + " is not a drive letter A..Z");
    }
    return text[0];
}

// Port and target must be given, while path and lun may be left out. The 0..255 limits mean the
// casts to uint8_t lose nothing.
ScsiAddressSpec ReadAddress(const JsonNode& node)
{
    node.ExpectObject({"port", "path", "target", "lun"});
    ScsiAddressSpec address;
    address.port = static_cast<uint8_t>(node.Required("port").Unsigned(0, 255));
    if (auto path = node.Optional("path")) address.path = static_cast<uint8_t>(path->Unsigned(0, 255));
    address.target = static_cast<uint8_t>(node.Required("target").Unsigned(0, 255));
    if (auto lun = node.Optional("lun")) address.lun = static_cast<uint8_t>(lun->Unsigned(0, 255));
    return address;
}

ExtentSpec ReadExtent(const JsonNode& node)
{
    node.ExpectObject({"disk", "offsetMB", "lengthMB"});
    ExtentSpec extent;
    extent.disk = node.Required("disk").Unsigned(0, 999);
    // Shifting by 20 turns megabytes into bytes. The value is widened to 64 bits first, since 4096
    // MB is already 2^32 bytes and would not fit in 32.
    if (auto offset = node.Optional("offsetMB")) extent.offset = uint64_t{offset->Unsigned(0, 0xFFFFFFFFu)} << 20;
    if (auto length = node.Optional("lengthMB")) extent.length = uint64_t{length->Unsigned(0, 0xFFFFFFFFu)} << 20;
    return extent;
}

// "readOnly", "full" or "noMedium": the volume's medium, at most one of them.
VolumeMedium ReadMedium(const JsonNode& node, VolumeType type)
{
    constexpr std::pair<const char*, VolumeMedium> kMedia[] = {
        {"readOnly", VolumeMedium::ReadOnly},
        {"full", VolumeMedium::Full},
        {"noMedium", VolumeMedium::Missing},
    };
    VolumeMedium medium = VolumeMedium::Writable;
    size_t given = 0;
    // Counts flags that are present, not flags that are true: "readOnly": false next to "full":
    // true is refused. A single flag set to false leaves the medium writable.
    for (const auto& [field, value] : kMedia) {
        std::optional<JsonNode> flag = node.Optional(field);
        if (!flag) continue;
        ++given;
        if (flag->Bool()) medium = value;
    }
    if (given > 1) node.Fail("give at most one of \"readOnly\", \"full\", \"noMedium\"");
    if (medium == VolumeMedium::Missing && type != VolumeType::Removable && type != VolumeType::Cdrom) {
        // Missing is set only when "noMedium" was present, so Required succeeds here and serves to
        // put the error at that field.
        node.Required("noMedium").Fail("only a removable or CD-ROM volume can be without a medium");
    }
    return medium;
}

VolumeSpec ReadVolume(const JsonNode& node)
{
    node.ExpectObject({"letter", "type", "extents", "address", "readOnly", "full", "noMedium"});
    VolumeSpec volume;
    volume.place = node.Place();
    volume.letter = ReadLetter(node.Required("letter"));
    volume.type = node.Required("type").Named(kVolumeTypes);
    // The type must be read first, because ReadMedium allows a missing medium only for certain
    // types.
    volume.medium = ReadMedium(node, volume.type);
    if (auto extents = node.Optional("extents")) {
        // Created before the loop so that an empty array gives an empty list, distinct from no
        // "extents" field at all.
        volume.extents.emplace();
        for (const JsonNode& item : extents->Items()) volume.extents->push_back(ReadExtent(item));
    }
    if (auto address = node.Optional("address")) volume.address = ReadAddress(*address);
    return volume;
}

// An integer is taken as it stands over the full 32-bit range. Anything else goes through the name
// table, so a value that is neither an integer nor a string is refused as not being a string.
uint32_t ReadFaultTolerance(const JsonNode& node)
{
    if (node.IsInteger()) return node.Unsigned(0, 0xFFFFFFFFu);
    return node.Named(kFaultTolerance, "a number");
}

PartitionSpec ReadPartition(const JsonNode& node)
{
    node.ExpectObject({"letter", "ftType"});
    PartitionSpec partition;
    if (auto letter = node.Optional("letter")) {
        // Unlike a volume's letter, this may be any single byte and keeps its case; it is not
        // limited to A..Z.
        std::string text = letter->String();
        if (text.size() != 1) letter->Fail(Quoted(text) + " is not one character");
        partition.letter = static_cast<uint8_t>(text[0]);
    }
    if (auto type = node.Optional("ftType")) partition.ftType = ReadFaultTolerance(*type);
    return partition;
}

// Every CD-ROM device that carries a letter, with the place it was given.
std::vector<std::pair<char, const DeviceSpec*>> CdromLetters(const Description& d)
{
    // The pointers refer to devices inside d.ports, so they hold only while the ports are left
    // unchanged. ReadVolumes changes only d.volumes while it uses them.
    std::vector<std::pair<char, const DeviceSpec*>> letters;
    for (const PortSpec& port : d.ports) {
        for (const BusSpec& bus : port.buses) {
            for (const DeviceSpec& device : bus.devices) {
                if (device.volume) letters.emplace_back(*device.volume, &device);
            }
        }
    }
    return letters;
}

} // namespace

// Works in three steps: written volumes are added, letters carried by devices are matched against
// them, and the result is sorted. The device letters come second because a written volume takes
// precedence over an implied one.
void ReadVolumes(const JsonNode& root, Description& d)
{
    if (auto volumes = root.Optional("volumes")) {
        for (const JsonNode& item : volumes->Items()) {
            VolumeSpec volume = ReadVolume(item);
            // Compares with the volumes added so far, so of two entries with the same letter the
            // later one is reported.
            for (const VolumeSpec& other : d.volumes) {
                if (other.letter == volume.letter) {
                    item.Fail(std::string("volume ") + volume.letter + ": is already given");
                }
            }
            d.volumes.push_back(std::move(volume));
        }
    }
    std::vector<std::pair<char, const DeviceSpec*>> cdroms = CdromLetters(d);
    for (size_t i = 0; i < cdroms.size(); ++i) {
        const auto& [letter, device] = cdroms[i];
        // Two devices may not carry the same letter. The error is placed at the later device and
        // names the earlier one.
        for (size_t j = 0; j < i; ++j) {
            if (cdroms[j].first == letter) {
                throw DescriptionError(device->place + "/volume", std::string("volume ") + letter +
                                                                      ": is already carried by " +
                                                                      cdroms[j].second->place);
            }
        }
        auto named = std::find_if(d.volumes.begin(), d.volumes.end(),
                                  [letter = letter](const VolumeSpec& v) { return v.letter == letter; });
        // No written volume has this letter, so one is made with the default medium, extents and
        // address. Its place is the device's "volume" field, so a later complaint about it points
        // to something that was written.
        if (named == d.volumes.end()) {
            VolumeSpec implied;
            implied.place = device->place + "/volume";
            implied.letter = letter;
            implied.type = VolumeType::Cdrom;
            d.volumes.push_back(implied);
        } else if (named->type != VolumeType::Cdrom) {
            throw DescriptionError(named->place + "/type", std::string("volume ") + letter +
                                                               ": is carried by the CD-ROM " + device->place +
                                                               " and must be of type cdrom");
        }
    }
    // Letters are unique by now, so the order depends on them alone and not on the order in the
    // description.
    std::stable_sort(d.volumes.begin(), d.volumes.end(),
                     [](const VolumeSpec& a, const VolumeSpec& b) { return a.letter < b.letter; });
}

void ReadDiskRegistry(const JsonNode& root, Description& d)
{
    std::optional<JsonNode> disks = root.Optional("diskRegistry");
    if (!disks) return;
    // From here on the registry exists, even if the array is empty; without the field it stays
    // unset.
    d.diskRegistry.emplace();
    for (const JsonNode& item : disks->Items()) {
        item.ExpectObject({"signature", "partitions"});
        RegistryDiskSpec disk;
        if (auto signature = item.Optional("signature")) disk.signature = signature->Unsigned(0, 0xFFFFFFFFu);
        if (auto partitions = item.Optional("partitions")) {
            for (const JsonNode& partition : partitions->Items()) disk.partitions.push_back(ReadPartition(partition));
        }
        d.diskRegistry->push_back(std::move(disk));
    }
    // Checked after the entries are read, so an error inside an entry is reported before the
    // excess. Exactly 65535 disks are accepted.
    if (d.diskRegistry->size() > 0xFFFF) disks->Fail("more than 65535 disks");
}

} // namespace veldrane::sim
