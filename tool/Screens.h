// The three screens shown before every prompt: the adapters and the devices
// from the start-up snapshot, and the logical drives as the library reports
// them at the moment.
#pragma once

#include "tool/ConsoleWriter.h"
#include "tool/Inventory.h"
#include "tool/LibraryCalls.h"

namespace ombrelix {

void ShowAdapters(const Inventory& inventory, ConsoleWriter& console);
// Disk numbers start at 1; the last column is the device's upgrade state.
void ShowDevices(const Inventory& inventory, ConsoleWriter& console);
// Nothing at all when the library cannot count its logical drives; the list
// ends silently at the first drive whose record cannot be read.
void ShowLogicalDrives(const LibraryCalls& library, ConsoleWriter& console);

} // namespace ombrelix
