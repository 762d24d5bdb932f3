/*
 * Turns a drive's INQUIRY bytes into a vendor and capability flags. InquireCapabilities sends the
 * probe and passes the reply to LookupCapabilities, which tries exact revisions, then patterns,
 * then vendor names, and ends at a fall-back row; branded drives are looked up in their own table
 * instead. Lines of the definitions file overwrite flags in the revision and pattern rows in place
 * and without a lock. Both lookups therefore begin with LoadDefinitions, so that the file is
 * applied before they read a row.
 */
#include "capability/CapabilityTables.h"

#include "adapters/Adapter.h"
#include "capability/BuiltInTables.h"
#include "capability/DefinitionLine.h"
#include "capability/TextLineReader.h"
#include "common/Status.h"
#include "common/Text.h"
#include "host/Host.h"
#include "scsi/StandardInquiry.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace veldrane {

namespace {

constexpr char kDefinitionsFile[] = "ZQExtDef.txt";
constexpr char kBrandPrefix[] = "ZQ";
// The additional length counts the bytes after it; the scan looks a little further.
constexpr uint32_t kScanLengthBeyondAdditional = 44;

CapabilityTable Counted(std::vector<CapabilityRecord> rows)
{
    // Counting stops at the first row without a vendor name, or at the last row, so FallBack() is
    // valid as long as rows is not empty. The 102 revision rows give a count of 101.
    CapabilityTable table;
    table.rows = std::move(rows);
    while (table.count + 1 < table.rows.size() && table.rows[table.count].vendorName) ++table.count;
    return table;
}

bool HasKey(const CapabilityRecord& row) { return row.key[0] != 0; }

} // namespace

CapabilityTables::CapabilityTables(Host& host)
    : host_(host), revisions_(Counted(BuiltInRevisionRows())), patterns_(Counted(BuiltInPatternRows())),
      branded_(Counted(BuiltInBrandedRows()))
{
}

void CapabilityTables::LoadDefinitions()
{
    std::call_once(loadOnce_, [this] {
        // The flag is set before the file is read, so Loaded() tells that loading has begun, not
        // that it has finished. Waiting for the end is the work of call_once.
        loaded_.store(true, std::memory_order_release);
        ReadDefinitionsFile();
    });
}

void CapabilityTables::ReadDefinitionsFile()
{
    TextLineReader reader(host_);
    // Without a readable file the built-in flags stand.
    if (reader.Open(kDefinitionsFile) != status::kOk) return;
    char line[kDefinitionLineRoom];
    std::size_t length = 0;
    while (reader.NextLine(line, sizeof line, &length)) ApplyDefinitionLine(line, length);
}

void CapabilityTables::ApplyDefinitionLine(const char* line, std::size_t length)
{
    const DefinitionLine parsed = ParseDefinitionLine(line, length);
    if (!parsed.usable) return;
    CapabilityRecord* row = nullptr;
    // "S9 0x0513" changes S920, the first revision key that begins with S9. A key of more than
    // four characters skips this table.
    if (parsed.keyLength <= kRevisionKeyLength) {
        // A shorter key selects the first row whose key begins with it.
        for (std::size_t r = 0; r < revisions_.count && !row; ++r) {
            if (std::memcmp(revisions_.rows[r].key, line, parsed.keyLength) == 0) row = &revisions_.rows[r];
        }
    }
    if (!row) {
        const std::size_t r = FindPattern(line, length);
        if (r < patterns_.count) row = &patterns_.rows[r];
    }
    // The value replaces all flags of the row rather than adding to them, and a later line for the
    // same row wins.
    if (row) row->flags = parsed.value;
}

const CapabilityRecord* CapabilityTables::FindRevision(const char* key) const
{
    for (std::size_t r = 0; r < revisions_.count; ++r) {
        if (std::memcmp(revisions_.rows[r].key, key, kRevisionKeyLength) == 0) return &revisions_.rows[r];
    }
    return nullptr;
}

std::size_t CapabilityTables::FindPattern(const char* text, std::size_t length) const
{
    for (std::size_t r = 0; r < patterns_.count; ++r) {
        const CapabilityRecord& row = patterns_.rows[r];
        // An empty pattern would match every text, so rows without a key have to be skipped here.
        if (HasKey(row) && PatternMatches(row.key, text, length)) return r;
    }
    return patterns_.count;
}

bool CapabilityTables::LookupCapabilities(const uint8_t* inquiry, uint32_t scanLength, CapabilityRecord* record,
                                          uint32_t dataLength)
{
    LoadDefinitions();
    // Null data counts as length 0: the key becomes all zeros, nothing matches, and the answer is
    // false with the pattern fall-back row.
    const std::size_t length = inquiry ? std::min(dataLength, kInquiryDataLimit) : 0;
    const std::size_t scanEnd = std::min<std::size_t>(scanLength, length);
    char key[kRevisionKeyLength + 1];
    RevisionKeyOf(inquiry, length, key);

    const auto* vendorId = reinterpret_cast<const char*>(inquiry) + std::min(length, kVendorIdOffset);
    // Both the vendor identification and the revision key must begin with the prefix; with only
    // one of them the drive goes through the ordinary tables.
    const bool branded = length > kVendorIdOffset &&
                         StartsWithIgnoringCase(vendorId, length - kVendorIdOffset, kBrandPrefix) &&
                         StartsWithIgnoringCase(key, kRevisionKeyLength, kBrandPrefix);
    const CapabilityRecord* row = nullptr;
    bool identified = true;
    if (branded) {
        row = FindVendorName(inquiry, length, kVendorSpecificOffset, scanEnd, branded_.rows.data(), branded_.count);
        // This fall-back still counts as identified, unlike the one of the pattern table.
        if (!row) row = &branded_.FallBack();
    } else {
        row = FindRevision(key);
        if (!row) {
            const std::size_t pattern = FindPattern(key, kRevisionKeyLength);
            if (pattern < patterns_.count) row = &patterns_.rows[pattern];
        }
        if (!row) row = FindVendorName(inquiry, length, 0, scanEnd, patterns_.rows.data(), patterns_.count);
        if (!row) {
            row = &patterns_.FallBack();
            identified = false;
        }
    }
    if (record) {
        *record = *row;
        // The drive's own revision replaces the row's key, which may be a pattern or empty.
        std::memcpy(record->key, key, sizeof record->key);
    }
    return identified;
}

bool CapabilityTables::GetVendorDefaults(uint32_t vendorCode, CapabilityRecord* record)
{
    LoadDefinitions();
    const CapabilityRecord* row = nullptr;
    for (std::size_t r = 0; r < patterns_.count && !row; ++r) {
        if (patterns_.rows[r].vendorCode == vendorCode) row = &patterns_.rows[r];
    }
    // Western Digital has no pattern row, so its code yields the fall-back row and false.
    if (record) *record = row ? *row : patterns_.FallBack();
    return row != nullptr;
}

Status CapabilityTables::InquireCapabilities(Adapter& adapter, uint8_t channel, uint8_t target,
                                             CapabilityRecord* record)
{
    const Status result = adapter.InquiryProbe(channel, target);
    if (result != status::kOk) return result;
    const std::optional<StandardInquiry> inquiry = adapter.ProbedInquiry();
    if (!inquiry) return status::kNotEnoughMemory;
    // The probe clears the first 240 bytes before the command, so what the
    // device did not return reads as zeros.
    const uint32_t scanLength = std::min<uint32_t>(
        uint32_t{inquiry->additionalLength.value_or(0)} + kScanLengthBeyondAdditional, kInquiryDataLimit);
    // scanLength limits where a name may start, dataLength what may be read. An additional length
    // of 91 gives a scan length of 135, and 255 is capped at 240.
    const uint32_t dataLength = std::min(kInquiryDataLimit, adapter.BufferCapacity());
    return LookupCapabilities(inquiry->bytes.data(), scanLength, record, dataLength) ? status::kOk
                                                                                     : status::kNoCapability;
}

} // namespace veldrane
