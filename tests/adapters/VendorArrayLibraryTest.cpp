// The vendor array library binding over simulated machines: loaded only when
// the controller software's marker is installed, once, with its six names in
// order; a failed load not repeated within 3000 ms; a missing function; the
// unload; and loads from several threads at once.
#include "adapters/idac/VendorArrayLibrary.h"

#include "common/Status.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace veldrane {
namespace {

using sim::Operation;
using testing::MachineFor;
using testing::RequestsOf;

// Describes a machine with or without the marker file, AfaAppSe.dll, and the library itself,
// AfaApi.dll. The text in top is added as it stands behind the file list, so it has to begin with
// a comma.
std::string Machine(bool marker, bool library, const std::string& top = "")
{
    std::string json = R"({"ports": [{"driver": "zqn", "buses": [{}], "controller": {"family": "idac"}}], "files": [)";
    if (marker) json += R"({"path": "C:\\WINNT\\system32\\AfaAppSe.dll"})";
    // Only two entries need a separator; a comma beside a single one would break the JSON.
    if (marker && library) json += ", ";
    if (library) json += R"({"path": "C:\\WINNT\\system32\\AfaApi.dll"})";
    json += "]";
    json += top;
    json += "}";
    return json;
}

// Counts attempts, failed ones included, since the log was last cleared.
size_t Loads(const sim::Machine& machine) { return RequestsOf(machine, Operation::LibraryLoad).size(); }

// The library file is present and only the marker is missing, so the absence of any load shows
// that the marker decides.
TEST(VendorArrayLibrary, NotInstalledIsLookedForOnEveryCall)
{
    auto machine = MachineFor(Machine(false, true));
    VendorArrayLibrary library(*machine);
    ArrayHandle handle = 0;
    EXPECT_EQ(library.OpenAdapter("\\\\.\\ZQN0", &handle), ArrayCallResult::NotCalled(status::kModNotFound));
    EXPECT_EQ(library.OpenAdapter("\\\\.\\ZQN0", &handle), ArrayCallResult::NotCalled(status::kModNotFound));
    const std::vector<sim::Request> finds = RequestsOf(*machine, Operation::Find);
    // Both calls come without the clock moving, so a missing marker does not start the 3000 ms
    // wait that a failed load does.
    ASSERT_EQ(finds.size(), 2u) << "no attempt: looked for again";
    EXPECT_EQ(finds[0].path, "C:\\WINNT\\system32\\AfaAppSe.dll");
    EXPECT_EQ(Loads(*machine), 0u);
}

// Steps the simulated clock to either side of the limit: at 2999 ms the old failure is returned
// without an attempt, at 3000 ms the load is tried again.
TEST(VendorArrayLibrary, AFailedLoadIsNotRepeatedWithin3000Milliseconds)
{
    // The marker without the library gets past the first check and makes the load itself fail.
    auto machine = MachineFor(Machine(true, false));
    VendorArrayLibrary library(*machine);
    EXPECT_EQ(library.Load(), status::kModNotFound);
    EXPECT_EQ(Loads(*machine), 1u);
    machine->AdvanceMilliseconds(2999);
    uint32_t stamp = 0;
    uint32_t count = 0;
    uint8_t list[960];
    // A call to a library function is held back by the same wait as Load and reports the same
    // status.
    EXPECT_EQ(library.ContainerList(1, &stamp, sizeof list, &count, list),
              ArrayCallResult::NotCalled(status::kModNotFound));
    EXPECT_EQ(Loads(*machine), 1u);
    machine->AdvanceMilliseconds(1);
    EXPECT_EQ(library.Load(), status::kModNotFound);
    EXPECT_EQ(Loads(*machine), 2u) << "tried again";
}

// Follows one object through load, unload, reload and destruction; the machine lives outside the
// inner block so that its log can be read afterwards.
TEST(VendorArrayLibrary, LoadedOnceWithItsSixNamesAndUnloaded)
{
    auto machine = MachineFor(Machine(true, true));
    {
        VendorArrayLibrary library(*machine);
        EXPECT_EQ(library.Load(), status::kOk);
        EXPECT_EQ(library.Load(), status::kOk);
        EXPECT_TRUE(library.Loaded());
        EXPECT_EQ(Loads(*machine), 1u);
        std::vector<std::string> names;
        for (const sim::Request& request : RequestsOf(*machine, Operation::LibraryFunction))
            names.push_back(request.name);
        // Comparing the whole list checks the order and also that no name is looked up twice,
        // although Load was called twice.
        EXPECT_EQ(names,
                  (std::vector<std::string>{"FsaOpenAdapterA", "FsaCloseAdapter", "FsaGetGeneralInformation",
                                            "FsaGetSmartDeviceInfo", "FsaGetContainerList", "FsaGetContainerInfo"}));
        EXPECT_EQ(library.Unload(), status::kOk);
        EXPECT_FALSE(library.Loaded());
        EXPECT_EQ(RequestsOf(*machine, Operation::LibraryClose).size(), 1u);
        // Loaded again on demand after an unload, without a wait.
        EXPECT_EQ(library.Load(), status::kOk);
        EXPECT_EQ(Loads(*machine), 2u);
    }
    // One close from Unload and one from the destructor, which releases the second load.
    EXPECT_EQ(RequestsOf(*machine, Operation::LibraryClose).size(), 2u) << "unloaded with the object";
}

// A missing function is reported by Load but does not undo it: the library stays loaded and the
// functions that were found can be called.
TEST(VendorArrayLibrary, AMissingFunctionLeavesTheOthers)
{
    auto machine =
        MachineFor(Machine(true, true, R"(, "arrayLibrary": {"missingFunctions": ["FsaGetContainerInfo"]})"));
    VendorArrayLibrary library(*machine);
    EXPECT_EQ(library.Load(), status::kProcNotFound);
    EXPECT_TRUE(library.Loaded());
    EXPECT_FALSE(library.Resolved(ArrayFunction::ContainerInfo));
    EXPECT_TRUE(library.Resolved(ArrayFunction::ContainerList));
    ArrayHandle handle = 0;
    ASSERT_EQ(library.OpenAdapter("\\\\.\\ZQN0", &handle), kArrayCallSucceeded);
    uint8_t entry[12] = {};
    uint8_t information[64];
    // Checked before the log is cleared, since clearing also resets this count.
    EXPECT_EQ(Loads(*machine), 1u);
    machine->ClearLog();
    // The status is kOk because no load failed, so a caller has to go by the result as a whole and
    // not by the status alone.
    EXPECT_EQ(library.ContainerInfo(handle, entry, information, sizeof information),
              ArrayCallResult::NotCalled(status::kOk))
        << "the library is loaded: no call, a failure";
    EXPECT_TRUE(RequestsOf(*machine, Operation::LibraryCall).empty()) << "never called";
    library.CloseAdapter(handle);
    EXPECT_EQ(Loads(*machine), 0u) << "loaded once";
}

// Four threads race for the first load, then open and close 20 times each, which makes 80 opens.
TEST(VendorArrayLibrary, LoadsFromSeveralThreadsLoadOnce)
{
    auto machine = MachineFor(Machine(true, true));
    VendorArrayLibrary library(*machine);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&library] {
            for (int k = 0; k < 20; ++k) {
                ArrayHandle handle = 0;
                // A failed open is not reported inside the thread; it shows up later as a total
                // below 80.
                if (library.OpenAdapter("\\\\.\\ZQN0", &handle).Succeeded()) library.CloseAdapter(handle);
            }
        });
    }
    // All threads have to end before the log is read and before the library they refer to is
    // destroyed.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(Loads(*machine), 1u);
    size_t opens = 0;
    // Adds up every logged call with result 1, whichever function it was, so the total of 80 also
    // requires that no other call is logged with that result.
    for (const sim::Request& call : RequestsOf(*machine, Operation::LibraryCall)) opens += call.result == 1 ? 1 : 0;
    EXPECT_EQ(opens, 80u);
}

} // namespace
} // namespace veldrane
