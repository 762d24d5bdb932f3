// Log page 32h: whether the drive has it (its INQUIRY data against the
// capability tables, or the supported pages list) and its three parameters;
// the device's replies in order.
#include "capability/CapabilityTables.h"
#include "commands/LogPage32.h"
#include "fuzz/support/FuzzAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(log_page32)
{
    veldrane::fuzz::FuzzRun run;
    veldrane::fuzz::FuzzAdapter adapter(run.Context(), veldrane::fuzz::SplitReplies(data, size));
    veldrane::CapabilityTables tables(run.Host());
    if (veldrane::LogPage32Present(adapter, tables, 0, 0) != veldrane::status::kOk) return 0;
    uint8_t parameters[veldrane::kLogPage32Bytes];
    static_cast<void>(veldrane::ReadLogPage32(adapter, tables, 0, 0, parameters, sizeof parameters));
    return 0;
}
