// Runs the veldrane program built beside this test over a simulated machine
// and reads its JSON document back.
#pragma once

#include "support/ProgramRun.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace veldrane::cli::test {

using testing::ProgramRun;
using Json = nlohmann::json;

const std::string kExamples = VELDRANE_EXAMPLES_DIR;
const std::string kLab = kExamples + "/lab.json";
const std::string kDisks = std::string(VELDRANE_TEST_DATA_DIR) + "/cli/disks.json";
const std::string kDrives = std::string(VELDRANE_TEST_DATA_DIR) + "/cli/drives.json";

// The program in the current working directory, with no input.
ProgramRun RunCli(const std::vector<std::string>& arguments, const std::string& hostPath,
                  const std::string& input = "");

// The program's standard output as one JSON document; a failure of the test
// when it is not one.
Json DocumentOf(const ProgramRun& run);

// {"adapter": A, "channel": C, "target": T}
Json Address(int adapter, int channel, int target);

// A file of the examples' firmware folder, whole.
std::string ExampleFirmware(const std::string& name);

// The request log lines of WRITE BUFFER pass-through commands, in order.
std::vector<std::string> WriteBuffers(const ProgramRun& run);

} // namespace veldrane::cli::test
