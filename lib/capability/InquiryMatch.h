// Matching a drive's standard INQUIRY data against capability rows: plain
// functions over bytes. Every read stays inside the `length` bytes given; a
// byte past them counts as zero.
#pragma once

#include "capability/CapabilityRecord.h"
#include "scsi/Layout.h"

#include <cstddef>
#include <cstdint>

namespace veldrane {

// The most INQUIRY data the tables ever look at (the probe's allocation length).
constexpr uint32_t kInquiryDataLimit = 240;
constexpr std::size_t kRevisionKeyLength = scsi::inquiry::kRevisionWidth;
// Where the vendor identification and the product revision level lie.
constexpr std::size_t kVendorIdOffset = scsi::inquiry::kVendor;
constexpr std::size_t kRevisionOffset = scsi::inquiry::kRevision;
// The branded-drive scan starts behind the standard identification fields.
constexpr std::size_t kVendorSpecificOffset = scsi::inquiry::kSerial;

// The drive's revision key: bytes 32 to 35 unless they are all blanks or all
// zeros (in any mix); then the four bytes ending at the last byte at or below 32
// that is neither, or bytes 0 to 3 when that byte lies below 3. key gets the four
// bytes as they are and a terminator.
void RevisionKeyOf(const uint8_t* inquiry, std::size_t length, char key[kRevisionKeyLength + 1]);

// Whether text begins with pattern, "?" in the pattern accepting any character
// and every other character compared exactly. A text shorter than the pattern
// does not match.
bool PatternMatches(const char* pattern, const char* text, std::size_t textLength);

// The vendor-name scan: at each position from `from` below `to` in turn, the
// first of rows[0 .. count) whose vendor name lies there, letters compared
// without regard to case and the name wholly inside the data. None when no
// position holds one.
const CapabilityRecord* FindVendorName(const uint8_t* data, std::size_t length, std::size_t from, std::size_t to,
                                       const CapabilityRecord* rows, std::size_t count);

} // namespace veldrane
