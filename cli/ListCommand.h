// veldrane list: the adapters, the devices and the logical drives with their
// members; with a catalog, each device's update state, proposed revision and
// image.
#pragma once

#include "cli/Arguments.h"
#include "cli/Report.h"

namespace veldrane::cli {

ExitStatus RunList(const Arguments& arguments, Report& report);

} // namespace veldrane::cli
