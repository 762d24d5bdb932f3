#include "support/LibraryFixture.h"

#include "sim/Machine.h"
#include "support/RequestLog.h"

#include <gtest/gtest.h>

namespace veldrane::testing {

std::shared_ptr<sim::Machine> MachineFor(const std::string& json)
{
    std::string error;
    std::shared_ptr<sim::Machine> machine = sim::Machine::FromJson(json, "test description", &error);
    EXPECT_TRUE(machine) << error;
    return machine;
}

std::shared_ptr<sim::Machine> ExampleMachine(const std::string& name)
{
    std::string error;
    auto machine = sim::Machine::FromFile(std::string(VELDRANE_EXAMPLES_DIR) + "/" + name, &error);
    EXPECT_TRUE(machine) << error;
    return machine;
}

std::unique_ptr<Library> LibraryOver(const std::shared_ptr<sim::Machine>& machine)
{
    return std::make_unique<Library>(machine);
}

std::vector<sim::Request> RequestsOf(const sim::Machine& machine, sim::Operation operation)
{
    std::vector<sim::Request> found;
    for (const sim::Request& request : WholeLog(machine)) {
        if (request.operation == operation) found.push_back(request);
    }
    return found;
}

std::vector<std::string> PathsOf(const sim::Machine& machine, sim::Operation operation)
{
    std::vector<std::string> paths;
    for (const sim::Request& request : RequestsOf(machine, operation)) paths.push_back(request.path);
    return paths;
}

void OpenAdapterQuietly(Library& library, sim::Machine& machine, uint32_t adapter)
{
    ASSERT_EQ(library.Adapters().BuildAdapters(), status::kOk);
    ASSERT_NE(library.Adapters().FindAdapter(0, adapter), nullptr);
    machine.ClearLog();
}

} // namespace veldrane::testing
