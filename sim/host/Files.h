// The simulated host's files and folders. Paths are compared without regard to
// case and may use "/" or "\"; relative paths resolve against the current
// directory.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "sim/Bytes.h"

namespace veldrane::sim {

// The absolute form "X:\a\b" of path: separators turned into "\", "." and ".."
// resolved, a relative path taken from currentDirectory (refused when that is
// empty). Nullopt for what no file can be called: empty text, network or device
// paths, characters the host does not allow in names.
std::optional<std::string> NormalizePath(std::string_view path, std::string_view currentDirectory);

// "C:\a\b" -> "C:\a", "C:\a" -> "C:\", "C:\" -> "".
std::string ParentFolder(const std::string& normalized);

class FileStore {
public:
    enum class Kind { File, Folder, Missing, NoFolder };

    explicit FileStore(std::string currentDirectory = "C:\\") : currentDirectory_(std::move(currentDirectory)) {}

    std::optional<std::string> Resolve(std::string_view path) const { return NormalizePath(path, currentDirectory_); }

    // A folder with all of its parents.
    void AddFolder(const std::string& normalized);
    // A file, its folder and the folder's parents.
    void AddFile(const std::string& normalized, Bytes content);

    // What stands at a normalized path; NoFolder when its folder is unknown.
    Kind Find(const std::string& normalized) const;
    Bytes* Content(const std::string& normalized);
    const Bytes* Content(const std::string& normalized) const;
    bool Remove(const std::string& normalized);

private:
    std::string currentDirectory_;
    std::set<std::string> folders_;      // upper-case keys
    std::map<std::string, Bytes> files_; // upper-case keys
};

} // namespace veldrane::sim
