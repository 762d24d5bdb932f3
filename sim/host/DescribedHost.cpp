#include "host/DescribedHost.h"

#include "sim/Machine.h"

namespace veldrane {

std::shared_ptr<Host> HostFromDescription(const std::string& path, std::string* error)
{
    return sim::Machine::FromFile(path, error);
}

} // namespace veldrane
