// Which host the library talks to: the simulated machine that the environment
// variable VELDRANE_HOST names, the host without SCSI ports when it says
// "none", or else the platform's own host. A simulated machine writes its
// requests to the file VELDRANE_REQUEST_LOG names, if any.
#pragma once

#include <memory>
#include <string>

#include "host/Host.h"

namespace veldrane {

// With VELDRANE_HOST set and not empty: a simulated host over that description,
// writing every request to the file VELDRANE_REQUEST_LOG names when that is set
// and not empty; or, when the description or that file is refused,
// *refusal = why (file, place, what) and a host that answers
// status::kInvalidData to every registry and file call. With "none": a host
// without SCSI ports, whose registry opens answer status::kFileNotFound. Without it: the platform host (on Windows the
// real API, on Linux the running system through sysfs and SG_IO, elsewhere the
// host without SCSI ports).
inline constexpr char kNoHost[] = "none";
std::shared_ptr<Host> ChooseHost(std::string* refusal);

} // namespace veldrane
