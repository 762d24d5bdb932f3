// The library objects every target shares, made once per process over one
// FuzzHost: a target arms the host with its input, runs its entry point and
// clears the host again (FuzzRun).
#pragma once

#include "api/Library.h"
#include "fuzz/support/FuzzHost.h"

namespace veldrane::fuzz {

FuzzHost& TheHost();
Library& TheLibrary();

// The library made (before the host is armed: it reads the port table when
// it is made) and the host cleared; clears the host again when it goes, so
// the next input starts from nothing.
class FuzzRun {
public:
    FuzzRun() : host_(TheHost())
    {
        static_cast<void>(TheLibrary());
        host_.Clear();
    }
    ~FuzzRun() { host_.Clear(); }
    FuzzRun(const FuzzRun&) = delete;
    FuzzRun& operator=(const FuzzRun&) = delete;

    FuzzHost& Host() { return host_; }
    const AdapterContext& Context() { return TheLibrary().Context(); }

private:
    FuzzHost& host_;
};

} // namespace veldrane::fuzz
