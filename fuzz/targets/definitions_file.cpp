// The definitions file, read through the host by the capability tables' first
// load: the input is the whole file.
#include "capability/CapabilityTables.h"
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"

VELDRANE_FUZZ_TARGET(definitions_file)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerFile(data, size);
    veldrane::CapabilityTables tables(run.Host());
    tables.LoadDefinitions();
    return 0;
}
