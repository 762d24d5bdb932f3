// What the self-test commands read: the first byte chooses the reader (its
// low two bits: availability from the supported pages list, progress from
// the sense data, a results log entry, the control mode page) and the log
// entry (the byte shifted right by two); the rest is the device's replies.
#include "capability/CapabilityTables.h"
#include "commands/SelfTest.h"
#include "fuzz/support/FuzzAdapter.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(self_test)
{
    if (size < 1) return 0;
    veldrane::fuzz::FuzzRun run;
    veldrane::fuzz::FuzzAdapter adapter(run.Context(), veldrane::fuzz::SplitReplies(data + 1, size - 1));
    uint32_t value = 0;
    switch (data[0] & 3) {
    case 0: {
        veldrane::CapabilityTables tables(run.Host());
        static_cast<void>(veldrane::SelfTestAvailable(adapter, tables, 0, 0));
        break;
    }
    case 1:
        static_cast<void>(veldrane::SelfTestProgress(adapter, 0, 0, &value));
        break;
    case 2:
        static_cast<void>(veldrane::SelfTestResult(adapter, 0, 0, data[0] >> 2, &value));
        break;
    default:
        static_cast<void>(veldrane::ExtendedSelfTestTime(adapter, 0, 0, &value));
        break;
    }
    return 0;
}
