// The texts of a device record as the command shows them: the fixed-width,
// blank-padded fields of the record without their padding.
#pragma once

#include "veldrane.h"

#include <string>

namespace veldrane::cli {

// Without blanks (and zeros) at either end.
std::string Trimmed(const std::string& text);

std::string VendorOf(const DeviceRecord& device);   // INQUIRY vendor identification
std::string ProductOf(const DeviceRecord& device);  // INQUIRY product identification
std::string RevisionOf(const DeviceRecord& device); // firmware revision
std::string SerialOf(const DeviceRecord& device);   // serial number, disks only

// Whether two revisions are the same once trimmed, letters compared without
// regard to case, as the catalog compares them.
bool SameRevision(const std::string& a, const std::string& b);

} // namespace veldrane::cli
