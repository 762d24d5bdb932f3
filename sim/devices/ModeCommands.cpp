// MODE SENSE(6) and MODE SELECT(6) over the mode pages a device keeps.
#include <algorithm>

#include "common/Bytes.h"
#include "sim/devices/ScsiCommand.h"

namespace veldrane::sim {

namespace {

// MODE SENSE(6): DBD in byte 1, page control and page code in byte 2, the
// subpage in byte 3, the allocation length in byte 4.
constexpr size_t kSenseFlags = 1;
constexpr uint8_t kDisableBlockDescriptors = 0x08;
constexpr size_t kSensePage = 2;
constexpr unsigned kSensePageControlShift = 6;
constexpr size_t kSenseSubpage = 3;
constexpr size_t kSenseAllocation = 4;
constexpr uint8_t kAllPages = 0x3F;
constexpr uint8_t kVendorPage = 0x00; // answered after all others

enum SensePageControl : uint8_t { kCurrent = 0, kChangeable = 1, kDefault = 2, kSaved = 3 };

// MODE SELECT(6): PF and SP in byte 1, the parameter list length in byte 4.
constexpr size_t kSelectFlags = 1;
constexpr uint8_t kSavePages = 0x01;
constexpr size_t kSelectLength = 4;

// The result points into the device's own page list, so a change made through it changes the
// device; nullptr when it keeps no page of that code.
ModePageState* FindModePage(DeviceState& state, uint8_t code)
{
    auto it = std::find_if(state.modePages.begin(), state.modePages.end(),
                           [code](const ModePageState& page) { return page.code == code; });
    return it == state.modePages.end() ? nullptr : &*it;
}

// The control value is two bits of the CDB, 0 to 3, so the default branch serves only kCurrent.
const Bytes& PageValues(const ModePageState& page, uint8_t control)
{
    switch (control) {
    case kChangeable:
        return page.changeable;
    case kDefault:
        return page.defaults;
    case kSaved:
        return page.saved;
    default:
        return page.current;
    }
}

// Writes the page at `at`, with its code byte and length; its size.
size_t WritePage(uint8_t* at, const ModePageState& page, uint8_t control)
{
    const Bytes& values = PageValues(page, control);
    // The stored values include the page's header bytes, so the copy must come before the two
    // writes that set code and length. PS is not kept in the values; it is added here from
    // `savable`.
    std::copy(values.begin(), values.end(), at);
    at[scsi::mode::kPageCode] = static_cast<uint8_t>(page.code | (page.savable ? scsi::mode::kSavable : 0));
    at[scsi::mode::kPageLength] = static_cast<uint8_t>(values.size() - scsi::mode::kPageHeader);
    return values.size();
}

CommandOutcome LengthError()
{
    return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kParameterListLengthError);
}

} // namespace

CommandOutcome ModeSense6(Command& c)
{
    const uint8_t control = static_cast<uint8_t>(c.cdb[kSensePage] >> kSensePageControlShift);
    const uint8_t code = c.cdb[kSensePage] & scsi::mode::kPageCodeMask;
    if (c.cdb[kSenseSubpage] != 0) return InvalidField();
    DeviceState& state = c.State();
    std::vector<const ModePageState*> pages;
    if (code == kAllPages) {
        for (const ModePageState& page : state.modePages) {
            // Held back here and added after the loop, so that the vendor page comes last and
            // appears only once.
            if (page.code != kVendorPage) pages.push_back(&page);
        }
        if (const ModePageState* vendor = FindModePage(state, kVendorPage)) pages.push_back(vendor);
    } else {
        const ModePageState* page = FindModePage(state, code);
        if (page == nullptr) return InvalidField();
        if (control == kSaved && !page->savable) {
            return CheckCondition(scsi::sense::kIllegalRequest, scsi::asc::kSavingNotSupported);
        }
        pages.push_back(page);
    }

    const bool descriptor = (c.cdb[kSenseFlags] & kDisableBlockDescriptors) == 0 && c.Device().capacityBlocks;
    size_t size = scsi::mode::kHeaderLength + (descriptor ? scsi::mode::kDescriptorLength : 0);
    // Sized by the current values, while WritePage copies whichever set the page control selects.
    // All four sets of a page must therefore have the same length, or the writes below would not
    // fit the buffer.
    for (const ModePageState* page : pages) size += page->current.size();
    // Laid out at its full size first: growing a short buffer leads GCC 12 to
    // false out-of-bounds warnings.
    Bytes data(size, 0);
    size_t at = scsi::mode::kHeaderLength;
    if (descriptor) {
        data[scsi::mode::kBlockDescriptorLength] = scsi::mode::kDescriptorLength;
        WriteBe(&data[at + scsi::mode::kDescriptorBlocks], 4, *c.Device().capacityBlocks);
        WriteBe(&data[at + scsi::mode::kDescriptorBlockLength], 3, kBlockLength);
        at += scsi::mode::kDescriptorLength;
    }
    for (const ModePageState* page : pages) at += WritePage(&data[at], *page, control);
    // The length byte does not count itself: a 4-byte header, an 8-byte descriptor and a 12-byte
    // page make 24 bytes and report 23. It is taken before DataIn cuts the data, so a host with a
    // small allocation length still learns the full size, up to 255.
    data[scsi::mode::kDataLength] = static_cast<uint8_t>(std::min<size_t>(data.size() - 1, 0xFF));
    return DataIn(data, c.cdb[kSenseAllocation], c.room);
}

// Works in two passes: the list is walked and checked into `changes`, then the changes are
// applied. Each error returns before the second pass, so a refused command leaves every page as it
// was.
CommandOutcome ModeSelect6(Command& c)
{
    const size_t length = c.cdb[kSelectLength];
    const bool save = (c.cdb[kSelectFlags] & kSavePages) != 0;
    // An empty list is no error and changes nothing, even with SP set.
    if (length == 0) return {};
    const uint8_t* list = ParameterList(c, length);
    if (list == nullptr || length < scsi::mode::kHeaderLength) return LengthError();
    if (list[scsi::mode::kDataLength] != 0) return InvalidParameter(); // reserved in MODE SELECT
    const size_t descriptorLength = list[scsi::mode::kBlockDescriptorLength];
    if (descriptorLength != 0 && descriptorLength != scsi::mode::kDescriptorLength) return InvalidParameter();
    if (scsi::mode::kHeaderLength + descriptorLength > length) return LengthError();
    if (descriptorLength != 0) {
        const uint8_t* descriptor = list + scsi::mode::kHeaderLength;
        // The descriptor is only checked: its block length must be the fixed 512, and its block
        // count is ignored.
        if (!c.Device().capacityBlocks || ReadBe(descriptor + scsi::mode::kDescriptorBlockLength, 3) != kBlockLength) {
            return InvalidParameter();
        }
    }

    // Every page is checked before any is changed.
    struct Change {
        // Points into the device's page list, which must not grow or shrink until the changes are
        // applied.
        ModePageState* page;
        Bytes values;
    };
    std::vector<Change> changes;
    size_t at = scsi::mode::kHeaderLength + descriptorLength;
    while (at < length) {
        if (length - at < scsi::mode::kPageHeader) return LengthError();
        const uint8_t* header = list + at;
        const size_t pageSize = scsi::mode::kPageHeader + header[scsi::mode::kPageLength];
        if (pageSize > length - at) return LengthError();
        if ((header[scsi::mode::kPageCode] & scsi::mode::kSubpageFormat) != 0) return InvalidParameter();
        ModePageState* page = FindModePage(c.State(), header[scsi::mode::kPageCode] & scsi::mode::kPageCodeMask);
        // The size must match exactly, which keeps the page's value sets equally long and the
        // indexing below in range.
        if (page == nullptr || page->current.size() != pageSize) return InvalidParameter();
        Bytes values(header, header + pageSize);
        values[scsi::mode::kPageCode] = page->code; // PS is reserved here
        for (size_t i = scsi::mode::kPageHeader; i < pageSize; ++i) {
            // XOR finds the bits that differ, and the mask leaves those the host may not change.
            // With current 0A and changeable 08, a sent 02 gives 08 and passes; a sent 0B gives 01
            // and is refused.
            if (((values[i] ^ page->current[i]) & ~page->changeable[i]) != 0) return InvalidParameter();
        }
        if (save && !page->savable) return InvalidField();
        // A page listed twice is checked both times against the unchanged current values, and the
        // later copy wins.
        changes.push_back(Change{page, std::move(values)});
        at += pageSize;
    }
    for (Change& change : changes) {
        // Saved is copied first, because the move below gives the bytes away.
        if (save) change.page->saved = change.values;
        change.page->current = std::move(change.values);
    }
    return {};
}

} // namespace veldrane::sim
