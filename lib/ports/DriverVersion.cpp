/*
 * Works out the version of a port's driver in three steps: the port gives the service name, the
 * service's registry key gives the file path, and the file's raw bytes are searched for a wide
 * key. DriverVersion runs them in that order and fails only when no path can be worked out. The
 * file is read whole into one block from the allocator, which is released once the text has been
 * copied out.
 */
#include "ports/DriverVersion.h"

#include "common/Allocator.h"
#include "common/Status.h"
#include "common/Text.h"
#include "host/Host.h"
#include "host/ScopedKey.h"
#include "ports/PortTable.h"
#include "windows/Access.h"

#include <cstring>

namespace veldrane {

namespace {

constexpr char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";
constexpr char kSystemRoot[] = "\\SystemRoot";

bool IsAbsolute(const std::string& path)
{
    // A double backslash or a drive letter makes a path absolute. One leading backslash does not,
    // so "\SystemRoot\..." goes on to RelativeToWindows.
    return (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') || (path.size() >= 2 && path[1] == ':');
}

// The file's handle, closed on every path out.
class ScopedFile {
public:
    explicit ScopedFile(Host& host) : host_(host) {}
    ~ScopedFile()
    {
        if (handle_) static_cast<void>(host_.ClosePath(handle_)); // read only: nothing to lose
    }
    Status OpenForReading(const char* path)
    {
        return host_.OpenPath(path, kGenericRead, kShareRead, kOpenExisting, &handle_, nullptr);
    }
    HostHandle Get() const { return handle_; }

private:
    Host& host_;
    HostHandle handle_ = 0;
};

} // namespace

std::string VersionTextIn(const uint8_t* data, std::size_t size, const char* key)
{
    const std::size_t keyLength = std::strlen(key);
    const std::size_t keyBytes = 2 * keyLength;
    if (keyLength == 0 || size < keyBytes) return {};
    // The search advances byte by byte, so the key is found at odd offsets too.
    for (std::size_t p = 0; p + keyBytes <= size; ++p) {
        bool match = true;
        for (std::size_t i = 0; i < keyLength && match; ++i) {
            match = data[p + 2 * i] == static_cast<uint8_t>(key[i]) && data[p + 2 * i + 1] == 0;
        }
        if (!match) continue;
        // The value follows the key's 16-bit terminator and two padding bytes.
        std::string text;
        // For "FileVersion" the key takes 22 bytes, so a match at offset 100 puts the value at
        // 126. The bound keeps both bytes of a unit inside the data when the file ends without a
        // terminator.
        for (std::size_t at = p + keyBytes + 4; at + 1 < size && text.size() < kMaxVersionText; at += 2) {
            if (data[at] == 0 && data[at + 1] == 0) break;
            text.push_back(static_cast<char>(data[at]));
        }
        return text;
    }
    return {};
}

std::optional<std::string> DriverVersionReader::RelativeToWindows(const char* path)
{
    char windows[kMaxPath];
    uint32_t length = host_.WindowsDirectory(windows, sizeof windows);
    // A length that fills the buffer or exceeds it means the directory did not fit, so the
    // buffer's content is not used.
    if (length == 0 || length >= sizeof windows) return std::nullopt;
    std::string result(windows, length);
    result += '\\';
    const std::size_t rootLength = sizeof kSystemRoot - 1;
    // "\SystemRoot\System32\drivers\x.sys" loses its first 11 characters here and the next
    // backslash below, since result already ends in one.
    if (std::strlen(path) >= rootLength && StartsWithIgnoringCase(path, kSystemRoot)) path += rootLength;
    if (*path == '\\') ++path;
    result += path;
    return result;
}

std::optional<std::string> DriverVersionReader::DriverFilePath(uint32_t port)
{
    // Building comes first because Count() stays 0 until then, and DriverName needs a port below
    // the count.
    if (ports_.Build() != status::kOk || port >= ports_.Count()) return std::nullopt;
    const char* name = ports_.DriverName(port);

    ScopedKey services(host_);
    ScopedKey service(host_);
    if (services.Open(0, kServicesKey) != status::kOk || service.Open(services.Get(), name) != status::kOk)
        return std::nullopt;

    std::string path;
    char image[kMaxPath + 1];
    if (service.ReadText("ImagePath", image, sizeof image) == status::kOk) {
        char expanded[kMaxPath];
        uint32_t needed = host_.ExpandEnvironment(image, expanded, sizeof expanded);
        if (needed == 0 || needed > sizeof expanded) return std::nullopt;
        path.assign(expanded, BoundedLength(expanded, sizeof expanded));
    } else {
        // A service without a readable ImagePath gets the Windows default for drivers, relative to
        // the Windows directory like other relative paths.
        path = std::string("System32\\drivers\\") + name + ".sys";
    }
    if (path.size() <= 2) return std::nullopt;
    if (!IsAbsolute(path)) {
        std::optional<std::string> full = RelativeToWindows(path.c_str());
        if (!full) return std::nullopt;
        path = *full;
    }
    // Longer paths than the host's driver paths can be are refused, not cut.
    if (path.size() > kMaxDriverPath) return std::nullopt;
    return path;
}

Status DriverVersionReader::FindVersionText(const std::string& path, const char* key, std::string* text)
{
    text->clear();
    ScopedFile file(host_);
    Status error = file.OpenForReading(path.c_str());
    if (error != status::kOk) return error;
    uint64_t size = 0;
    error = host_.FileSize(file.Get(), &size);
    if (error != status::kOk) return error;
    // Read takes 32-bit lengths. A file beyond them, like one there is no memory for, counts as
    // having no version text: success with an empty string.
    if (size > 0xFFFFFFFFu) return status::kOk;

    void* block = nullptr;
    if (memory_.Allocate(static_cast<std::size_t>(size), &block) != status::kOk) return status::kOk;
    uint8_t* data = static_cast<uint8_t*>(block);
    uint32_t total = 0;
    // A read may deliver less than was asked for, so reading goes on until the file is complete, a
    // read fails or no more bytes come.
    while (total < size) {
        uint32_t done = 0;
        error = host_.Read(file.Get(), data + total, static_cast<uint32_t>(size) - total, &done);
        if (error != status::kOk || done == 0) break;
        total += done;
    }
    // An error after some bytes have arrived is not reported: those bytes are searched as they
    // are. With none, the block must be released here before leaving.
    if (total == 0 && size != 0) {
        memory_.Release(block);
        return error;
    }
    *text = VersionTextIn(data, total, key);
    memory_.Release(block);
    return status::kOk;
}

Status DriverVersionReader::DriverVersion(uint32_t port, char* destination, uint32_t length)
{
    std::optional<std::string> path = DriverFilePath(port);
    if (!path) return status::kBadDevice;
    std::string text;
    static_cast<void>(FindVersionText(*path, "FileVersion", &text)); // unreadable: empty text
    CopyTerminated(destination, length, text.c_str(), text.size());
    return status::kOk;
}

} // namespace veldrane
