/*
 * Makes a fresh directory named after the running test, enters it, and on destruction goes back
 * and deletes it.
 */
#include "support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace ombrelix::test {

namespace fs = std::filesystem;

WorkingDirectory::WorkingDirectory()
{
    // Null outside a running test, so an object can be made only while one runs.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    // Parameterized tests have slashes in their names, which would make nested directories.
    for (char& c : name) {
        if (c == '/') c = '-';
    }
    path_ = fs::path(::testing::TempDir()) / "ombrelix-tool" / name;
    fs::remove_all(path_);
    fs::create_directories(path_);
    previous_ = fs::current_path();
    fs::current_path(path_);
}

WorkingDirectory::~WorkingDirectory()
{
    // Left before it is deleted, since Windows refuses to remove a current directory.
    fs::current_path(previous_);
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void WorkingDirectory::Write(const std::string& name, const std::string& bytes) const
{
    std::FILE* file = std::fopen((path_ / name).string().c_str(), "wb");
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

std::string WorkingDirectory::Read(const std::string& name) const
{
    std::string bytes;
    std::FILE* file = std::fopen((path_ / name).string().c_str(), "rb");
    if (file == nullptr) return bytes;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, count);
    std::fclose(file);
    return bytes;
}

} // namespace ombrelix::test
