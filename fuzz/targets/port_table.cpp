// The port table's registry: port 0's "Driver" value, then the names of the
// subkeys of its key "Scsi Bus 0", from which the initiator id is read; the
// value and the names in order, separated as replies are.
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "ports/PortTable.h"
#include "registry/Families.h"

#include <vector>

VELDRANE_FUZZ_TARGET(port_table)
{
    veldrane::fuzz::FuzzRun run;
    const std::vector<veldrane::fuzz::ReplyBytes> replies = veldrane::fuzz::SplitReplies(data, size);
    run.Host().AnswerRegistryValue("HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", "Driver", replies[0].data,
                                   replies[0].size);
    run.Host().AnswerSubkeys("HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0\\Scsi Bus 0",
                             {replies.begin() + 1, replies.end()});
    veldrane::PortTable ports(run.Host(), veldrane::fuzz::TheLibrary().Memory(), veldrane::KnownDrivers());
    if (ports.Build() != veldrane::status::kOk) return 0;
    uint32_t adapterClass = 0;
    char driver[80];
    char vendor[20];
    static_cast<void>(ports.GetPortNames(0, &adapterClass, driver, vendor));
    static_cast<void>(ports.InitiatorId(0));
    return 0;
}
