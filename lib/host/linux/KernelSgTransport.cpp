/*
 * Reaches SCSI generic nodes through the kernel. KernelTransport opens a node by path and hands
 * out a KernelNode, which carries commands by SG_IO until it is destroyed. Failures come back as
 * errno values, with 0 for success.
 */
#include "host/linux/SgTransport.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace veldrane::linux_host {

namespace {

class KernelNode : public SgNode {
public:
    explicit KernelNode(int fd) : fd_(fd) {}
    // The node owns the descriptor, which is why copying is deleted: two copies would close it
    // twice.
    ~KernelNode() override { ::close(fd_); }
    KernelNode(const KernelNode&) = delete;
    KernelNode& operator=(const KernelNode&) = delete;

    int Execute(const SgCommand& command, SgReply* reply) override
    {
        sg_io_hdr_t header{};
        // The generic driver requires 'S' here to accept the header.
        header.interface_id = 'S';
        // The header's field is not const, although the driver only reads the command bytes.
        header.cmdp = const_cast<unsigned char*>(command.cdb);
        header.cmd_len = command.cdbLength;
        header.dxfer_direction = command.direction == SgDirection::FromDevice ? SG_DXFER_FROM_DEV
                                 : command.direction == SgDirection::ToDevice ? SG_DXFER_TO_DEV
                                                                              : SG_DXFER_NONE;
        header.dxferp = command.direction == SgDirection::None ? nullptr : command.data;
        header.dxfer_len = command.direction == SgDirection::None ? 0 : command.transferLength;
        header.sbp = command.sense;
        header.mx_sb_len = command.senseRoom;
        header.timeout = command.timeoutMilliseconds;
        // On failure the reply stays untouched. A return of 0 says only that the call went
        // through; how the command fared is in the reply.
        if (::ioctl(fd_, SG_IO, &header) < 0) return errno;
        reply->status = header.status;
        reply->senseWritten = header.sb_len_wr;
        reply->hostStatus = header.host_status;
        reply->driverStatus = header.driver_status;
        reply->residual = header.resid;
        reply->milliseconds = header.duration;
        return 0;
    }

private:
    int fd_;
};

class KernelTransport : public SgTransport {
public:
    int Open(const std::string& path, std::unique_ptr<SgNode>* node) override
    {
        // O_CLOEXEC keeps the descriptor out of programs this process starts.
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        *node = std::make_unique<KernelNode>(fd);
        return 0;
    }

    int CheckAccess(const std::string& path) override
    {
        // AT_EACCESS tests the effective user, as open does; plain access rules would use the real
        // one.
        return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
    }
};

} // namespace

std::shared_ptr<SgTransport> KernelSgTransport() { return std::make_shared<KernelTransport>(); }

} // namespace veldrane::linux_host
