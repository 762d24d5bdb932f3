/*
 * Passes the program named by OMBRELIX_PROGRAM_NAME to the shared RunProgram helper.
 */
#include "ToolRun.h"

namespace ombrelix::test {

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input, const std::string& hostPath)
{
    return veldrane::testing::RunProgram(OMBRELIX_PROGRAM_NAME, arguments, input, hostPath);
}

} // namespace ombrelix::test
