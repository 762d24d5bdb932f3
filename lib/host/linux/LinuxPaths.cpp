// Opening, reading, writing and closing what the Linux host's paths name.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Text.h"
#include "host/linux/HostErrors.h"
#include "host/linux/LinuxHost.h"
#include "host/linux/OpenHandle.h"
#include "windows/Access.h"

namespace veldrane {

namespace {

using Kind = LinuxHost::OpenHandle::Kind;

// Compared as a prefix without regard to case. The trailing separator matters: without it
// "C:\WINDOWS2\x" would count as lying below the Windows folder.
constexpr char kWindowsFolder[] = "C:\\WINDOWS\\";

// A name of the current directory: no drive, no leading separator, no step
// up, only the characters a file name of the host's own may hold.
bool IsLocalFileName(const std::string& path)
{
    // 255 bytes is the usual limit for one file name on Linux. An empty name fails here too, which
    // keeps path[0] meaningful.
    if (path.empty() || path.size() > 255 || path[0] == '\\' || path[0] == '/') return false;
    if (path.find(':') != std::string::npos || path.find('\\') != std::string::npos) return false;
    if (path.find('/') != std::string::npos || path == "." || path == "..") return false;
    return true;
}

// Where a name that is no file of the host leads: below the Windows folder a
// missing file (2), anywhere else a missing folder (3).
Status MissingPath(const std::string& path)
{
    return Status(StartsWithIgnoringCase(path.c_str(), kWindowsFolder) ? status::kFileNotFound : status::kPathNotFound);
}

// A handle opened with neither right serves only calls that move no data, so opening one needs no
// access to a generic node.
bool Wants(uint32_t access) { return (access & (kGenericRead | kGenericWrite)) != 0; }

} // namespace

// Returns a shared owner copied under the lock, so a ClosePath on another thread can drop the map
// entry while the caller still uses the object. The lock is released on return, before a caller
// takes the handle's own lock, so a slow transfer on one handle does not hold up the others.
std::shared_ptr<LinuxHost::OpenHandle> LinuxHost::Find(HostHandle handle)
{
    std::lock_guard<std::mutex> lock(handleLock_);
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : it->second;
}

// Fills *open only on success. A port handle starts without nodes, while a disk handle opened for
// reading or writing gets its node here, so a node that cannot be opened fails the open and not a
// later call.
Status LinuxHost::OpenDevice(const DeviceName& device, uint32_t access, std::shared_ptr<OpenHandle>* open)
{
    if (device.kind == DeviceKind::ScsiPort) {
        if (device.number >= snapshot_.ports.size()) return Status(status::kFileNotFound);
        if (accessDenied_ && Wants(access)) return Status(status::kAccessDenied);
        *open = std::make_shared<OpenHandle>(Kind::Port, access);
        (*open)->index = device.number;
        return Status(status::kOk);
    }
    if (device.kind != DeviceKind::PhysicalDrive || device.number >= snapshot_.disks.size()) {
        return Status(status::kFileNotFound);
    }
    // The disk number picks a DiskRef, whose two indexes lead to the port and its unit. With disks
    // {0,0}, {0,2}, {1,0}, number 1 is the third unit of port 0.
    const linux_host::DiskRef& disk = snapshot_.disks[device.number];
    const linux_host::ScsiUnit& unit = snapshot_.ports[disk.port].units[disk.unit];
    auto opened = std::make_shared<OpenHandle>(Kind::Disk, access);
    opened->index = device.number;
    if (Wants(access)) {
        // Reading and writing a disk is reading and writing its generic node.
        if (unit.genericNode.empty()) return Status(status::kFileNotFound);
        std::unique_ptr<linux_host::SgNode> node;
        const int error = transport_->Open(roots_.devices + "/" + unit.genericNode, &node);
        if (error != 0) return Status(error == ENOENT ? status::kFileNotFound : linux_host::WindowsError(error));
        // The key is the unit's address inside snapshot_, so the snapshot's vectors must not
        // change while handles are open.
        opened->nodes[&unit] = std::move(node);
    }
    *open = std::move(opened);
    return Status(status::kOk);
}

Status LinuxHost::OpenFile(const std::string& path, uint32_t access, uint32_t disposition, bool* alreadyExisted,
                           std::shared_ptr<OpenHandle>* open)
{
    // Driver files are tested first because their paths carry a drive and would fail the local
    // name test below. They exist only in memory, so they can be read but not written.
    if (const std::vector<uint8_t>* content = DriverFile(path)) {
        if ((access & kGenericWrite) != 0) return Status(status::kAccessDenied);
        *open = std::make_shared<OpenHandle>(Kind::DriverFile, access);
        (*open)->content = content;
        // As with the Windows call, "already existed" is reported only for open-always; a plain
        // open of an existing file leaves it false.
        if (alreadyExisted != nullptr) *alreadyExisted = disposition == kOpenAlways;
        return Status(status::kOk);
    }
    if (!IsLocalFileName(path)) return MissingPath(path);
    if (disposition != kOpenExisting && disposition != kOpenAlways) return Status(status::kInvalidParameter);
    const bool read = (access & kGenericRead) != 0;
    const bool write = (access & kGenericWrite) != 0;
    const int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    // O_NOFOLLOW makes a symbolic link under this name fail to open, so the file reached is the
    // one in the current directory.
    int fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NOFOLLOW);
    bool existed = fd >= 0;
    // Creating is a separate second step so that existed tells an old file from a new one. O_EXCL
    // keeps that true: if another process makes the file between the two calls, the second open
    // fails and does not claim to have created it.
    if (fd < 0 && errno == ENOENT && disposition == kOpenAlways) {
        fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_EXCL, 0644);
    }
    if (fd < 0) return Status(linux_host::WindowsError(errno));
    struct stat info {};
    // A folder can be opened read-only without error, so the type is checked on the open
    // descriptor. The descriptor has to be closed by hand here because no OpenHandle owns it yet.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status(status::kAccessDenied);
    }
    if (alreadyExisted != nullptr) *alreadyExisted = existed && disposition == kOpenAlways;
    *open = std::make_shared<OpenHandle>(Kind::File, access);
    (*open)->fd = fd;
    return Status(status::kOk);
}

Status LinuxHost::OpenPath(const char* path, uint32_t access, uint32_t, uint32_t disposition, HostHandle* handle,
                           bool* alreadyExisted)
{
    // Both results are cleared before any check, so a failed open leaves a zero handle and false
    // behind.
    if (handle != nullptr) *handle = 0;
    if (alreadyExisted != nullptr) *alreadyExisted = false;
    if (path == nullptr || handle == nullptr) return Status(status::kInvalidParameter);
    std::shared_ptr<OpenHandle> open;
    std::optional<DeviceName> device = ParseDevicePath(path);
    Status result =
        device ? OpenDevice(*device, access, &open) : OpenFile(path, access, disposition, alreadyExisted, &open);
    if (!result.Ok()) return result;
    // Taken only after the device or file is open, so a slow open does not block calls on other
    // handles.
    std::lock_guard<std::mutex> lock(handleLock_);
    *handle = nextHandle_;
    // Handles go up in steps of four from 0x100: 0x100, 0x104, 0x108. A closed handle's number is
    // not handed out again by this step.
    nextHandle_ += 4;
    handles_[*handle] = std::move(open);
    return Status(status::kOk);
}

Status LinuxHost::Read(HostHandle handle, void* data, uint32_t size, uint32_t* done)
{
    if (done != nullptr) *done = 0;
    std::shared_ptr<OpenHandle> open = Find(handle);
    if (!open) return Status(status::kInvalidHandle);
    if (done == nullptr || (data == nullptr && size != 0)) return Status(status::kInvalidParameter);
    if ((open->access & kGenericRead) == 0) return Status(status::kAccessDenied);
    // Held through the whole read, because position is read and then advanced; two threads on one
    // handle would otherwise get the same bytes.
    std::lock_guard<std::mutex> use(open->use);
    if (open->kind == Kind::DriverFile) {
        const std::vector<uint8_t>& content = *open->content;
        // With 1000 bytes of content, position 900 and a request for 256, left is 100, so 100
        // bytes are copied and position becomes 1000. The next read gives 0 bytes and kOk, which
        // is how the end of the file shows.
        const std::size_t left = content.size() - std::min(open->position, content.size());
        const auto n = static_cast<uint32_t>(std::min<std::size_t>(left, size));
        // Skipped for zero bytes, since data may be null when size is 0.
        if (n != 0) std::memcpy(data, content.data() + open->position, n);
        open->position += n;
        *done = n;
        return Status(status::kOk);
    }
    if (open->kind != Kind::File) return Status(status::kInvalidFunction);
    ssize_t got;
    // A signal can interrupt the call before any byte has moved; the read is then simply repeated.
    do {
        got = ::read(open->fd, data, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Status(linux_host::WindowsError(errno));
    *done = static_cast<uint32_t>(got);
    return Status(status::kOk);
}

Status LinuxHost::Write(HostHandle handle, const void* data, uint32_t size, uint32_t* done)
{
    if (done != nullptr) *done = 0;
    std::shared_ptr<OpenHandle> open = Find(handle);
    if (!open) return Status(status::kInvalidHandle);
    if (done == nullptr || (data == nullptr && size != 0)) return Status(status::kInvalidParameter);
    if ((open->access & kGenericWrite) == 0) return Status(status::kAccessDenied);
    if (open->kind != Kind::File) return Status(status::kInvalidFunction);
    std::lock_guard<std::mutex> use(open->use);
    uint32_t total = 0;
    // The kernel may take fewer bytes than offered. If it takes 6 of 10, the next turn offers the
    // 4 bytes from offset 6; if that turn fails, the caller gets the error together with a done
    // count of 6.
    while (total < size) {
        const ssize_t put = ::write(open->fd, static_cast<const uint8_t*>(data) + total, size - total);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            *done = total;
            return Status(linux_host::WindowsError(errno));
        }
        total += static_cast<uint32_t>(put);
    }
    *done = total;
    return Status(status::kOk);
}

// Needs no read or write right on the handle. Port and disk handles have no file size and get
// kInvalidFunction.
Status LinuxHost::FileSize(HostHandle handle, uint64_t* size)
{
    std::shared_ptr<OpenHandle> open = Find(handle);
    if (!open) return Status(status::kInvalidHandle);
    if (size == nullptr) return Status(status::kInvalidParameter);
    if (open->kind == Kind::DriverFile) {
        *size = open->content->size();
        return Status(status::kOk);
    }
    if (open->kind != Kind::File) return Status(status::kInvalidFunction);
    struct stat info {};
    if (::fstat(open->fd, &info) != 0) return Status(linux_host::WindowsError(errno));
    *size = static_cast<uint64_t>(info.st_size);
    return Status(status::kOk);
}

Status LinuxHost::ClosePath(HostHandle handle)
{
    // Declared outside the locked block so that the OpenHandle, if this was its last owner, is
    // destroyed after handleLock_ is released. Closing nodes and descriptors then never holds up
    // the handle table.
    std::shared_ptr<OpenHandle> open;
    {
        std::lock_guard<std::mutex> lock(handleLock_);
        auto it = handles_.find(handle);
        if (it == handles_.end()) return Status(status::kInvalidHandle);
        open = std::move(it->second);
        handles_.erase(it);
    }
    // The nodes and the file close when the last user lets go of the handle.
    return Status(status::kOk);
}

Status LinuxHost::RemoveFile(const char* path)
{
    if (path == nullptr) return Status(status::kInvalidParameter);
    // Checked before the name test, so a driver file answers access denied and not a missing path.
    if (DriverFile(path) != nullptr) return Status(status::kAccessDenied);
    if (!IsLocalFileName(path)) return MissingPath(path);
    return Status(::unlink(path) == 0 ? status::kOk : linux_host::WindowsError(errno));
}

Status LinuxHost::FindFile(const char* path)
{
    if (path == nullptr) return Status(status::kInvalidParameter);
    // A driver file is found without touching the disk, since its contents are held by the host.
    if (DriverFile(path) != nullptr) return Status(status::kOk);
    if (!IsLocalFileName(path)) return MissingPath(path);
    struct stat info {};
    return Status(::stat(path, &info) == 0 ? status::kOk : linux_host::WindowsError(errno));
}

} // namespace veldrane
