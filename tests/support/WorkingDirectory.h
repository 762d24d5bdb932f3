// A directory of a test's own, made the working directory while the test runs,
// since the tool opens its files by relative name.
#pragma once

#include <filesystem>
#include <string>

namespace ombrelix::test {

class WorkingDirectory {
public:
    WorkingDirectory();
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    // Writes bytes, unchanged, into a file of the directory.
    void Write(const std::string& name, const std::string& bytes) const;
    // The whole contents of a file of the directory, as another reader sees it.
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

} // namespace ombrelix::test
