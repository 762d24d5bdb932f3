// Puts the layout of PrefixLayout.h into the prefix and takes it out again.
// Both print what failed to standard error and return false.
#pragma once

#include <string>

namespace wine_setup {

// folder: where the setup program and the built driver files lie.
bool CreateLayout(const std::string& folder);
// Removes every SCSI port key (also those Wine made for its own drives, so the
// ports are exactly the layout's), the services keys, the driver files and the
// disk record. removedPorts (optional) receives the number of port keys found.
bool RemoveLayout(std::size_t* removedPorts = nullptr);

} // namespace wine_setup
