// The controller behind a SCSI port, as a host description names it: the family
// of hardware its driver serves. Each family has one row in the family table
// (ControllerFamilies.h) with the reader of its description and the handlers
// of the requests it speaks.
#pragma once

#include <memory>
#include <string>

namespace veldrane::sim {

enum class ControllerFamily { Scsi, Ide, Fiber, Ami, Mylex, Idac };

struct FiberArraySpec;      // controllers/fiber/FiberArray.h
struct AmiControllerSpec;   // controllers/ami/AmiController.h
struct MylexControllerSpec; // controllers/mylex/MylexController.h
struct IdacControllerSpec;  // controllers/idac/IdacController.h

struct ControllerSpec {
    std::string place; // where the controller stands in the description
    ControllerFamily family = ControllerFamily::Scsi;
    bool portPath = true;                             // false: the port's "\\.\SCSIn:" does not open (2)
    std::shared_ptr<const FiberArraySpec> fiber;      // family fiber: the disk array behind the port
    std::shared_ptr<const AmiControllerSpec> ami;     // family ami: the RAID controller behind the port
    std::shared_ptr<const MylexControllerSpec> mylex; // family mylex: the RAID controller behind the port
    std::shared_ptr<const IdacControllerSpec> idac;   // family idac: the RAID controller behind the port
};

} // namespace veldrane::sim
