// The readiness file test: a file written in the root of a device's volume and
// deleted again, or read when it is there already.
#pragma once

#include "common/Status.h"
#include "host/Host.h"

#include <cstdint>

namespace veldrane {

constexpr uint32_t kFileTestLength = 512;

// Runs the test on the volume of the mask's lowest letter: status::kNoDriveLetter for an
// empty mask, else 0 or the host's error. A file the test created is deleted
// also when writing it failed; every handle it opened is closed.
Status RunFileTest(Host& host, uint32_t volumeMask);

} // namespace veldrane
