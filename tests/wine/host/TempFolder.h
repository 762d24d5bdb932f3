// A folder of its own below the user's temporary folder, removed with its files
// at the end of the test.
#pragma once

#include <windows.h>

#include <string>

namespace wine_test {

// Claims a directory in the constructor and clears it away in the destructor, so its lifetime is
// the test's scope. An empty path_ marks failure, which is why callers check Ok() before they use
// Path() or File().
class TempFolder {
public:
    TempFolder()
    {
        char base[MAX_PATH];
        DWORD length = GetTempPathA(sizeof base, base);
        if (length == 0 || length >= sizeof base) return;
        // CreateDirectoryA fails on a name that already exists, so a rising attempt number steps
        // past leftovers. After 100 failures path_ stays empty.
        for (unsigned attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::string candidate = std::string(base, length) + "veldrane-wine-" +
                                    std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
            if (CreateDirectoryA(candidate.c_str(), nullptr)) path_ = candidate;
        }
    }
    ~TempFolder()
    {
        if (path_.empty()) return;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // Skipping directories also passes over "." and "..". Tests must not create
                // subfolders here, because RemoveDirectoryA removes only an empty directory.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA(File(found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path_.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string File(const char* name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

} // namespace wine_test
