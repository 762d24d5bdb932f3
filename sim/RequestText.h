// A logged request as one line of text, the form of the request log file
// (docs/host-description.md): the operation's name, then the fields that
// operation has, each as name=value, one blank between them.
//
//     open path="\\.\SCSI0:" access=0xC0000000 share=0x3 disposition=3 result=0
#pragma once

#include <string>

#include "sim/Request.h"

namespace veldrane::sim {

// The line of the request, without its line end.
std::string DescribeRequest(const Request& request);

} // namespace veldrane::sim
