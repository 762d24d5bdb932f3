// A host description as the simulated machine reads it from its JSON file. A
// description it refuses throws DescriptionError; any other way out is a
// fault.
#include "fuzz/support/FuzzTarget.h"
#include "sim/description/DescriptionReader.h"

#include <string>

VELDRANE_FUZZ_TARGET(host_description)
{
    try {
        static_cast<void>(veldrane::sim::ReadDescription(std::string(reinterpret_cast<const char*>(data), size)));
    } catch (const veldrane::sim::DescriptionError&) {
    }
    return 0;
}
