// The exit statuses of the veldrane command: a small table that stays the same
// from release to release, so scripts can branch on it. README.md and
// `veldrane --help` list it.
#pragma once

namespace veldrane::cli {

enum ExitStatus : int {
    kExitSuccess = 0,        // done; an update's new revision runs
    kExitLibraryError = 1,   // the library failed: the inventory at start, or a drive command
    kExitUsage = 2,          // the command line is wrong; nothing was asked of the library
    kExitRefused = 3,        // the update was refused or not confirmed; nothing reached the disk
    kExitDownloadFailed = 4, // a WRITE BUFFER failed; the old firmware stays
    kExitNotActive = 5,      // downloaded, but the old revision still runs (needs a reset or power cycle)
    kExitUnexpected = 6,     // downloaded, and the disk reports neither the old nor the new revision
    kExitFileError = 7,      // an image, catalog or trace file cannot be read, written or understood
};

} // namespace veldrane::cli
