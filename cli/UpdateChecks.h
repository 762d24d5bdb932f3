// Whether a disk may take a firmware image now, and which revision the image
// carries. Each refusal says what to do instead.
#pragma once

#include "cli/Arguments.h"
#include "cli/Machine.h"

#include <optional>
#include <string>
#include <vector>

namespace veldrane::cli {

struct Refusal {
    const char* reason; // the document's name of it
    std::string message;
    std::vector<std::string> uses = {}; // in use: what uses the disk, one line each
};

// The disk at the address: none there, not a disk, listed as a member of a
// logical drive (by the logical drives' member lists), or in use on the
// machine this runs on.
std::optional<Refusal> CheckDisk(const Machine& machine, std::uint32_t index);

struct Revisions {
    std::string running;
    std::optional<std::string> carried; // what the image carries, when known
};

// The image's revision from --revision or the catalog's entry for the disk;
// refused when there is no update (the catalog says the disk is up to date or
// has no entry for it, or the disk runs that revision) unless --force.
std::optional<Refusal> CheckRevisions(const Arguments& arguments, const Machine& machine, std::uint32_t index,
                                      Revisions& revisions);

} // namespace veldrane::cli
