// What a handle of the Linux host stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

#include "host/linux/LinuxHost.h"
#include "host/linux/SgTransport.h"
#include "host/linux/SysfsScan.h"

namespace veldrane {

struct LinuxHost::OpenHandle {
    enum class Kind { Port, Disk, DriverFile, File };

    OpenHandle(Kind what, uint32_t rights) : kind(what), access(rights) {}
    ~OpenHandle()
    {
        if (fd >= 0) ::close(fd);
    }
    OpenHandle(const OpenHandle&) = delete;
    OpenHandle& operator=(const OpenHandle&) = delete;

    Kind kind;
    uint32_t access;
    std::size_t index = 0; // the port, or the disk's place in the snapshot's disk list
    std::mutex use;        // one call at a time on a handle
    // Generic nodes of a port's or a disk's devices, opened on first use and
    // closed with the handle.
    std::map<const linux_host::ScsiUnit*, std::unique_ptr<linux_host::SgNode>> nodes;
    const std::vector<uint8_t>* content = nullptr; // a driver file's contents
    std::size_t position = 0;                      // where a driver file's next read starts
    int fd = -1;                                   // a real file
};

} // namespace veldrane
