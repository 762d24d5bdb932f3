/*
 * Turns the paths callers give into one normalized form and keeps files and folders in maps keyed
 * by its upper-case spelling. FileStore's methods other than Resolve expect a path that is already
 * normalized, since they change nothing but its case before the lookup.
 */
#include "sim/host/Files.h"

#include <vector>

#include "sim/Text.h"

namespace veldrane::sim {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool ValidName(std::string_view name)
{
    for (char c : name) {
        // The cast keeps bytes from 128 up from counting as negative and thus as control
        // characters.
        if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> NormalizePath(std::string_view path, std::string_view currentDirectory)
{
    std::string text(path);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    // Tested after the slashes are turned, so "//server/share" is refused too.
    if (text.empty() || text.rfind("\\\\", 0) == 0) return std::nullopt;

    std::string full;
    if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
        full = text;
    } else if (currentDirectory.empty()) {
        return std::nullopt;
    } else if (text[0] == '\\') {
        // A rooted path takes only the drive from the current directory: "\a" under "D:\x" becomes
        // "D:\a".
        full = std::string(currentDirectory.substr(0, 2)) + text;
    } else {
        full = std::string(currentDirectory) + "\\" + text;
    }

    std::vector<std::string> parts;
    // Starts behind "X:", so "C:a" is read from the root and becomes "C:\a".
    size_t start = 2;
    while (start <= full.size()) {
        size_t end = full.find('\\', start);
        if (end == std::string::npos) end = full.size();
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            // At the root ".." has no effect: "C:\a\..\..\b" becomes "C:\b".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            if (!ValidName(part)) return std::nullopt;
            parts.push_back(part);
        }
        start = end + 1;
    }

    std::string result = UpperAscii(full.substr(0, 1)) + ":";
    if (parts.empty()) return result + "\\";
    for (const std::string& part : parts) result += "\\" + part;
    return result;
}

std::string ParentFolder(const std::string& normalized)
{
    if (normalized.size() <= 3) return {};
    size_t slash = normalized.rfind('\\');
    // In "C:\a" the last separator is at index 2 and must stay, giving "C:\" rather than "C:".
    return slash <= 2 ? normalized.substr(0, 3) : normalized.substr(0, slash);
}

void FileStore::AddFolder(const std::string& normalized)
{
    // Ends because the parent of a root is the empty string.
    for (std::string folder = normalized; !folder.empty(); folder = ParentFolder(folder)) {
        folders_.insert(UpperAscii(folder));
    }
}

void FileStore::AddFile(const std::string& normalized, Bytes content)
{
    AddFolder(ParentFolder(normalized));
    files_[UpperAscii(normalized)] = std::move(content);
}

FileStore::Kind FileStore::Find(const std::string& normalized) const
{
    std::string key = UpperAscii(normalized);
    if (files_.count(key) != 0) return Kind::File;
    if (folders_.count(key) != 0) return Kind::Folder;
    // A root has an empty parent, which is never stored, so an unknown drive gives NoFolder.
    return folders_.count(UpperAscii(ParentFolder(normalized))) != 0 ? Kind::Missing : Kind::NoFolder;
}

Bytes* FileStore::Content(const std::string& normalized)
{
    auto it = files_.find(UpperAscii(normalized));
    return it == files_.end() ? nullptr : &it->second;
}

const Bytes* FileStore::Content(const std::string& normalized) const
{
    auto it = files_.find(UpperAscii(normalized));
    return it == files_.end() ? nullptr : &it->second;
}

bool FileStore::Remove(const std::string& normalized) { return files_.erase(UpperAscii(normalized)) != 0; }

} // namespace veldrane::sim
