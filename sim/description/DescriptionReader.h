// Reads a host description from JSON text. Anything malformed, unknown, of the
// wrong type or out of range throws DescriptionError naming the place.
#pragma once

#include <string>

#include "sim/description/Description.h"

namespace veldrane::sim {

Description ReadDescription(const std::string& text);

} // namespace veldrane::sim
