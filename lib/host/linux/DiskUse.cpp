/*
 * Gathers from sysfs and proc what is using a disk. DiskUsesAt turns a SCSI address into a block
 * device name and hands it to DiskUses, which first lists the disk and its partitions as parts,
 * then matches mounts, swap areas and holders against that list. A source that cannot be read
 * becomes an entry of its own and the scan goes on with the next. The entries are sorted and freed
 * of duplicates at the end, and DiskUseText turns one of them into a sentence. Nothing is kept
 * between calls.
 */
#include "host/linux/DiskUse.h"

#include <algorithm>
#include <optional>

#include <sys/stat.h>

#include "host/linux/SysfsScan.h"

namespace veldrane::linux_host {

namespace {

// "MAJ:MIN" and a partition number, with room to spare.
constexpr std::size_t kNumberAttributeLimit = 64;
// A device-mapper name: at most 127 characters and the newline.
constexpr std::size_t kVolumeNameLimit = 128;
// The tables of <proc>: thousands of mounts fit, a swap area takes one line.
constexpr std::size_t kMountInfoLimit = std::size_t{4} << 20;
constexpr std::size_t kSwapsLimit = std::size_t{64} << 10;

// The disk or one of its partitions.
struct Part {
    std::string name;
    // The sysfs folder whose "dev" and "holders" entries are read for this part.
    std::string folder;
    uint64_t order = 0; // 0 for the disk, else the partition's number
    // Empty when "dev" could not be read or parsed; the part can then be matched by name alone.
    std::optional<DeviceNumber> number;
};

// The entries of a folder, sorted; nothing when it cannot be read.
bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    // lstat does not follow a link in the last place, so a link named "partition" does not make
    // its folder a partition.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A file's whole content; nothing when it cannot be read or is longer than limit.
std::optional<std::string> WholeFile(const std::string& path, std::size_t limit)
{
    std::string content;
    // One byte more than the limit is asked for, to tell a file that just fits from one that is
    // too long: with limit 64, 65 bytes mean too long. Such a file is refused whole, since a table
    // cut short could hide a use.
    if (!ReadSmallFile(path, limit + 1, &content) || content.size() > limit) return std::nullopt;
    return content;
}

// An unreadable file and a text that is no device number give the same empty answer; DiskUses
// reports both as unchecked.
std::optional<DeviceNumber> NumberIn(const std::string& folder)
{
    std::optional<std::string> content = WholeFile(folder + "/dev", kNumberAttributeLimit);
    return content ? ParseDeviceNumber(*content) : std::nullopt;
}

// The disk, then its partitions (the subfolders with a partition file) by number.
std::vector<Part> PartsOf(const std::string& disk, const std::string& folder, const std::vector<std::string>& names)
{
    // The disk must come first: DiskUses orders its result by position in this list.
    std::vector<Part> parts{{disk, folder, 0, NumberIn(folder)}};
    for (const std::string& name : names) {
        const std::string partFolder = folder + "/" + name;
        // The name is checked before anything below its folder is read.
        if (!IsPlainNodeName(name) || !IsRegularFile(partFolder + "/partition")) continue;
        std::optional<std::string> number = WholeFile(partFolder + "/partition", kNumberAttributeLimit);
        // A partition whose number cannot be read or parsed is kept and sorted to the end, so its
        // mounts and holders are still looked for.
        const uint64_t order = number ? ParseUnsigned(*number, UINT32_MAX).value_or(UINT32_MAX) : UINT32_MAX;
        parts.push_back(Part{name, partFolder, order, NumberIn(partFolder)});
    }
    // Being stable, the sort leaves the disk in front even of a partition that reads 0, and keeps
    // partitions with equal numbers in the order of names.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.order < b.order; });
    return parts;
}

// The prefix must be followed by a number: "dm-0" passes, a bare "dm-" does not.
bool IsDeviceMapperName(const std::string& name)
{
    constexpr std::string_view kPrefix = "dm-";
    return name.size() > kPrefix.size() && name.starts_with(kPrefix) &&
           ParseUnsigned(std::string_view(name).substr(kPrefix.size()), UINT32_MAX).has_value();
}

// A device-mapper volume's name: printable, whole; empty when there is none such.
std::string VolumeName(const std::string& sysfsRoot, const std::string& holder)
{
    std::optional<std::string> content = WholeFile(sysfsRoot + "/block/" + holder + "/dm/name", kVolumeNameLimit);
    if (!content) return {};
    std::string name = AttributeLine(*content, kVolumeNameLimit);
    const bool printable = std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    // An unprintable name is dropped, not escaped; DiskUseText then shows the device name alone.
    return printable ? name : std::string();
}

// A device built on a part. A name that is no plain node name is named, and
// nothing is read below it.
DiskUse HolderUse(const std::string& sysfsRoot, const std::string& part, const std::string& holder)
{
    if (!IsPlainNodeName(holder)) return DiskUse{DiskUseKind::OtherHolder, part, holder, {}};
    if (IsDeviceMapperName(holder)) {
        return DiskUse{DiskUseKind::DeviceMapper, part, holder, VolumeName(sysfsRoot, holder)};
    }
    // Something must follow the prefix: "md0" counts as RAID, a bare "md" falls through to the
    // other holders.
    if (holder.size() > 2 && holder.starts_with("md")) return DiskUse{DiskUseKind::RaidMember, part, holder, {}};
    return DiskUse{DiskUseKind::OtherHolder, part, holder, {}};
}

// The part a mount or swap area is on: its number, else its source "/dev/<name>".
const Part* PartOf(const std::vector<Part>& parts, const std::optional<DeviceNumber>& number, const std::string& path)
{
    for (const Part& part : parts) {
        // The test that number is set matters: two empty optionals compare equal, so without it a
        // swap area, which comes with no number, would match the first part whose own number is
        // unread.
        if ((number && part.number == number) || path == "/dev/" + part.name) return &part;
    }
    return nullptr;
}

// Escapes control characters as three octal digits: a line feed, 0x0A, gives 0, 1 and 2, thus
// "\012". Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
std::string Visible(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        shown += '\\';
        shown += static_cast<char>('0' + (byte >> 6));
        shown += static_cast<char>('0' + ((byte >> 3) & 7));
        shown += static_cast<char>('0' + (byte & 7));
    }
    return shown;
}

} // namespace

std::vector<DiskUse> DiskUses(const std::string& sysfsRoot, const std::string& procRoot, const std::string& disk)
{
    const std::string folder = sysfsRoot + "/block/" + disk;
    std::optional<std::vector<std::string>> names;
    // A disk name that is no plain node name leaves names empty without any read, and so ends in
    // the same single unchecked entry as an unreadable folder.
    if (IsPlainNodeName(disk)) names = FolderNames(folder);
    if (!names) return {DiskUse{DiskUseKind::Unchecked, disk, folder, {}}};
    const std::vector<Part> parts = PartsOf(disk, folder, *names);

    std::vector<DiskUse> uses;
    for (const Part& part : parts) {
        // Noted even if a later match by name succeeds, since mounts known only by number can no
        // longer be tied to this part.
        if (!part.number) uses.push_back(DiskUse{DiskUseKind::Unchecked, part.name, part.folder + "/dev", {}});
    }
    const std::string mountInfo = procRoot + "/self/mountinfo";
    if (std::optional<std::string> content = WholeFile(mountInfo, kMountInfoLimit)) {
        for (const MountLine& mount : ParseMountInfo(*content)) {
            if (const Part* part = PartOf(parts, mount.device, mount.source)) {
                uses.push_back(DiskUse{DiskUseKind::Mounted, part->name, mount.mountPoint, {}});
            }
        }
    } else {
        // Without the table nobody can tell which part is mounted, so the entry goes to the disk
        // as a whole.
        uses.push_back(DiskUse{DiskUseKind::Unchecked, disk, mountInfo, {}});
    }
    const std::string swaps = procRoot + "/swaps";
    if (std::optional<std::string> content = WholeFile(swaps, kSwapsLimit)) {
        for (const SwapLine& swap : ParseSwaps(*content)) {
            // The swap table gives a path and no device number, so only "/dev/<name>" can match.
            if (const Part* part = PartOf(parts, std::nullopt, swap.path)) {
                uses.push_back(DiskUse{DiskUseKind::Swap, part->name, swap.path, {}});
            }
        }
    } else {
        uses.push_back(DiskUse{DiskUseKind::Unchecked, disk, swaps, {}});
    }
    for (const Part& part : parts) {
        const std::string holders = part.folder + "/holders";
        std::optional<std::vector<std::string>> held = FolderNames(holders);
        if (!held) uses.push_back(DiskUse{DiskUseKind::Unchecked, part.name, holders, {}});
        // After a failed read the list is empty, so the unchecked entry above stands alone for
        // this part.
        for (const std::string& holder : held.value_or(std::vector<std::string>{})) {
            uses.push_back(HolderUse(sysfsRoot, part.name, holder));
        }
    }

    // Sorts by the part's position, then by kind. Kinds compare in the order DiskUseKind declares
    // them, so moving an enumerator changes the order of the result. Swap on the disk (position 0)
    // comes before a mount on its first partition (position 1).
    auto rank = [&parts](const DiskUse& use) {
        const auto part =
            std::find_if(parts.begin(), parts.end(), [&use](const Part& p) { return p.name == use.device; });
        return std::make_pair(part - parts.begin(), use.kind);
    };
    std::stable_sort(uses.begin(), uses.end(),
                     [&rank](const DiskUse& a, const DiskUse& b) { return rank(a) < rank(b); });
    // Equal entries arise, for example, when one partition is mounted twice on the same folder.
    // The first is kept, and the sorted order with it.
    std::vector<DiskUse> distinct;
    for (DiskUse& use : uses) {
        if (std::find(distinct.begin(), distinct.end(), use) == distinct.end()) distinct.push_back(std::move(use));
    }
    return distinct;
}

// Address 2:0:1:0 leads to the folder "bus/scsi/devices/2:0:1:0/block", whose entry is named after
// the disk, such as "sdb". The first plain name is taken.
std::vector<DiskUse> DiskUsesAt(const std::string& sysfsRoot, const std::string& procRoot, const DeviceAddress& address)
{
    const std::string block = sysfsRoot + "/bus/scsi/devices/" + std::to_string(address.host) + ":" +
                              std::to_string(address.channel) + ":" + std::to_string(address.target) + ":" +
                              std::to_string(address.lun) + "/block";
    for (const std::string& name : FolderNames(block).value_or(std::vector<std::string>{})) {
        if (IsPlainNodeName(name)) return DiskUses(sysfsRoot, procRoot, name);
    }
    return {};
}

std::string DiskUseText(const DiskUse& use)
{
    // Names and mount points may hold line feeds; escaping them keeps the result on one line.
    const std::string device = Visible(use.device);
    const std::string detail = Visible(use.detail);
    switch (use.kind) {
    case DiskUseKind::Unchecked:
        return device + " could not be checked: " + detail + " could not be read";
    case DiskUseKind::Mounted:
        return device + " is mounted on " + detail;
    case DiskUseKind::Swap:
        return device + " is active swap";
    case DiskUseKind::RaidMember:
        return device + " is a member of software RAID " + detail;
    case DiskUseKind::DeviceMapper:
        if (use.volume.empty()) return device + " is under device-mapper volume " + detail;
        return device + " is under device-mapper volume " + Visible(use.volume) + " (" + detail + ")";
    case DiskUseKind::OtherHolder:
        return device + " is held by " + detail;
    }
    // Reached only by a value without a case above. With no default in the switch, a compiler can
    // warn about an enumerator that is not handled.
    return device + " is in use";
}

} // namespace veldrane::linux_host
