// A library instance over a simulated machine built from an inline host
// description, with helpers to read what reached the machine.
#pragma once

#include "api/Library.h"
#include "sim/Machine.h"

#include <memory>
#include <string>
#include <vector>

namespace veldrane::testing {

// The machine of the description; fails the test when it is refused.
std::shared_ptr<sim::Machine> MachineFor(const std::string& json);

// The machine of a bundled example ("mylex.json" in examples/).
std::shared_ptr<sim::Machine> ExampleMachine(const std::string& name);

// A loaded library over the machine.
std::unique_ptr<Library> LibraryOver(const std::shared_ptr<sim::Machine>& machine);

// Builds the registry and opens the adapter (its bus scan sends INQUIRY to
// every target), then clears the log: what follows is the test's own.
void OpenAdapterQuietly(Library& library, sim::Machine& machine, uint32_t adapter = 0);

// Requests of one kind, in order.
std::vector<sim::Request> RequestsOf(const sim::Machine& machine, sim::Operation operation);
// Paths of the requests of one kind, in order.
std::vector<std::string> PathsOf(const sim::Machine& machine, sim::Operation operation);

} // namespace veldrane::testing
