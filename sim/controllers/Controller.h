// The controller behind a SCSI port, as a host description names it: the family
// of hardware its driver serves. Each family has one row in the family table
// (ControllerFamilies.h) with the reader of its description and the handlers
// of the requests it speaks.
#pragma once

#include <string>

namespace veldrane::sim {

enum class ControllerFamily { Scsi, Ide, Fiber, Ami, Mylex, Idac };

struct ControllerSpec {
    std::string place; // where the controller stands in the description
    ControllerFamily family = ControllerFamily::Scsi;
};

} // namespace veldrane::sim
