// The simulated machine as a host: a backend built from a host description
// (docs/host-description.md). It is provided by the simulated machine (sim/),
// which the library links; nothing in the library reaches into sim/ itself.
#pragma once

#include <memory>
#include <string>

#include "host/Host.h"

namespace veldrane {

// The host the description at path describes, or null with *error naming the
// file, the place and what is wrong. With a requestLog path the host writes
// every request that reaches it to that file, one line each, created or
// emptied here; a file that cannot be written refuses the host the same way,
// *error naming it and why.
std::shared_ptr<Host> HostFromDescription(const std::string& path, const std::string& requestLog, std::string* error);

} // namespace veldrane
