/*
 * Loads the simulated machine from a description file and returns it as a Host, or null when
 * loading or opening the log fails.
 */
#include "host/DescribedHost.h"

#include "sim/Machine.h"

namespace veldrane {

std::shared_ptr<Host> HostFromDescription(const std::string& path, const std::string& requestLog, std::string* error)
{
    std::shared_ptr<sim::Machine> machine = sim::Machine::FromFile(path, error);
    if (machine && !requestLog.empty() && !machine->WriteLogTo(requestLog, error)) return nullptr;
    return machine;
}

} // namespace veldrane
