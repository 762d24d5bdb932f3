/*
 * Makes the host and the library on first use; the library is built from the same shared pointer
 * that TheHost dereferences.
 */
#include "fuzz/support/FuzzLibrary.h"

#include <memory>

namespace veldrane::fuzz {

namespace {

std::shared_ptr<FuzzHost>& HostPointer()
{
    static std::shared_ptr<FuzzHost> host = std::make_shared<FuzzHost>();
    return host;
}

} // namespace

FuzzHost& TheHost() { return *HostPointer(); }

Library& TheLibrary()
{
    static Library library(HostPointer());
    return library;
}

} // namespace veldrane::fuzz
