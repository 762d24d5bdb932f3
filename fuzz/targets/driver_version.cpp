// A port driver's file as the driver version reader searches it for the wide
// "FileVersion" text: the input is the whole file.
#include "fuzz/support/FuzzLibrary.h"
#include "fuzz/support/FuzzTarget.h"
#include "ports/DriverVersion.h"

#include <string>

VELDRANE_FUZZ_TARGET(driver_version)
{
    veldrane::fuzz::FuzzRun run;
    run.Host().AnswerFile(data, size);
    veldrane::Library& library = veldrane::fuzz::TheLibrary();
    veldrane::DriverVersionReader reader(run.Host(), library.Memory(), library.Ports());
    std::string text;
    static_cast<void>(reader.FindVersionText("C:\\WINDOWS\\system32\\drivers\\port.sys", "FileVersion", &text));
    return 0;
}
