// The library's knowledge of what drives support, by vendor and firmware
// revision: three built-in tables (exact revisions, revision patterns and vendor
// names, makers of drives sold under the "ZQ" vendor identification), whose
// flags the definitions file "ZQExtDef.txt" can change. One instance per
// library; the file is read by the first lookup and never again.
#pragma once

#include "capability/CapabilityRecord.h"
#include "capability/InquiryMatch.h"
#include "common/Status.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace veldrane {

class Adapter;
class Host;

// Rows of one table; the row at `count` is the table's fall-back row.
struct CapabilityTable {
    std::vector<CapabilityRecord> rows;
    std::size_t count = 0;

    const CapabilityRecord& FallBack() const { return rows[count]; }
};

class CapabilityTables {
public:
    explicit CapabilityTables(Host& host);
    CapabilityTables(const CapabilityTables&) = delete;
    CapabilityTables& operator=(const CapabilityTables&) = delete;

    // Reads the definitions file once: the first call sets `loaded` and applies
    // the file; a call from another thread meanwhile waits for it to finish.
    void LoadDefinitions();
    bool Loaded() const { return loaded_.load(std::memory_order_acquire); }

    // Identifies the drive from its standard INQUIRY data: true when a table row
    // identified it. The record (when given) gets the chosen row, or the pattern
    // table's fall-back row, with the drive's revision key. Vendor names are
    // looked for at the positions below scanLength. Only the first dataLength
    // bytes (at most 240) are read: pass the bytes the device returned.
    bool LookupCapabilities(const uint8_t* inquiry, uint32_t scanLength, CapabilityRecord* record,
                            uint32_t dataLength = kInquiryDataLimit);

    // The first pattern-table row of the vendor code into the record, or the
    // fall-back row; true when a row carries the code.
    bool GetVendorDefaults(uint32_t vendorCode, CapabilityRecord* record);

    // Sends the probe INQUIRY through the adapter and looks up the reply, which
    // stays in the adapter's data area. The probe's error is returned at once
    // and the record left alone; otherwise status::kOk when identified,
    // status::kNoCapability when not, the record filled in both cases. The adapter's lock must be held.
    Status InquireCapabilities(Adapter& adapter, uint8_t channel, uint8_t target, CapabilityRecord* record);

    // Applies one line of the definitions file (not terminated; length bytes).
    void ApplyDefinitionLine(const char* line, std::size_t length);

    const CapabilityTable& Revisions() const { return revisions_; }
    const CapabilityTable& Patterns() const { return patterns_; }
    const CapabilityTable& Branded() const { return branded_; }

private:
    void ReadDefinitionsFile();
    const CapabilityRecord* FindRevision(const char* key) const;
    // Index of the first pattern row with a key that matches the text's
    // beginning; the count when none does.
    std::size_t FindPattern(const char* text, std::size_t length) const;

    Host& host_;
    CapabilityTable revisions_;
    CapabilityTable patterns_;
    CapabilityTable branded_;
    std::once_flag loadOnce_;
    std::atomic<bool> loaded_{false};
};

} // namespace veldrane
