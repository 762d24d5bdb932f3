/*
 * Turns two environment variables into the one host object the library runs on. A VELDRANE_HOST
 * that is set and not empty decides first; otherwise the build's platform does.
 */
#include "api/HostSelection.h"

#include <cstdlib>
#include <cstring>

#include "common/Status.h"
#include "host/DescribedHost.h"
#include "host/NullHost.h"
#if defined(_WIN32)
#include "host/Win32Host.h"
#elif defined(__linux__)
#include "host/linux/LinuxHost.h"
#endif

namespace veldrane {

std::shared_ptr<Host> ChooseHost(std::string* refusal)
{
    const char* description = std::getenv("VELDRANE_HOST");
    if (description == nullptr || *description == 0) {
#if defined(_WIN32)
        return std::make_unique<Win32Host>();
#elif defined(__linux__)
        return MakeLinuxHost();
#else
        return std::make_unique<NullHost>();
#endif
    }
    if (std::strcmp(description, kNoHost) == 0) return std::make_unique<NullHost>();
    const char* requestLog = std::getenv("VELDRANE_REQUEST_LOG");
    std::string error;
    std::shared_ptr<Host> described = HostFromDescription(description, requestLog != nullptr ? requestLog : "", &error);
    if (!described) {
        if (refusal != nullptr) *refusal = error;
        // A refused description never falls back to the platform's host, so a mistyped path cannot
        // send requests meant for a simulated machine to real devices.
        return std::make_unique<NullHost>(status::kInvalidData);
    }
    return described;
}

} // namespace veldrane
