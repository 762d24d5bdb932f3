// The firmware catalog: the input is CATALOG.DAT in the working directory,
// loaded the way the tool loads it at start-up.
#include "tool/Catalog.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScratchFile.h"
#include "tool/ConsoleWriter.h"

#include <cstdio>

namespace {

std::FILE* Discard()
{
#if defined(_WIN32)
    static std::FILE* sink = std::fopen("NUL", "w");
#else
    static std::FILE* sink = std::fopen("/dev/null", "w");
#endif
    return sink;
}

} // namespace

VELDRANE_FUZZ_TARGET(catalog)
{
    veldrane::fuzz::ScratchFile file(ombrelix::kCatalogFileName, data, size);
    ombrelix::ConsoleWriter console(Discard());
    ombrelix::Catalog catalog;
    static_cast<void>(ombrelix::LoadCatalog(catalog, console));
    return 0;
}
