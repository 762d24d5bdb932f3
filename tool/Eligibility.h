// Which devices the catalog has an update for, and whether the disk the user
// picked may be updated now.
#pragma once

#include "tool/ConsoleWriter.h"
#include "tool/Inventory.h"
#include "tool/LibraryCalls.h"

#include <cstdint>

namespace ombrelix {

// Results of CheckEligibility.
enum Eligibility : int {
    kEligible = 0,
    kOutOfRange = 1,
    kInUse = 2,
    kNoUpdateAvailable = 3,
    kAdapterNotAllowed = 4,
};

// Gives every device its upgrade state from the first catalog entry that fits
// its vendor and product, and for an available update the image and the
// revision it carries. With an empty catalog every state stays "not compared".
void MatchCatalog(Inventory& inventory);

// Decides for the 1-based disk number the user typed and prints the reason
// of a refusal, or that the disk may be updated.
Eligibility CheckEligibility(const Inventory& inventory, const LibraryCalls& library, ConsoleWriter& console,
                             std::int32_t diskNumber, bool fiberOnly);

// Whether any logical drive the library reports lists the device as a member.
// A logical drive whose record cannot be read lists none.
bool IsLogicalDriveMember(const Inventory& inventory, const LibraryCalls& library, std::uint32_t deviceIndex);

// The same for any device record, giving the first logical drive that lists
// it in holder.
bool HoldingLogicalDrive(const DeviceRecord& device, const LibraryCalls& library, LogicalDriveInfo& holder);

} // namespace ombrelix
