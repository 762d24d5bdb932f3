// The layers of the source tree only point down: every quoted #include of
// include/, lib/, sim/, tool/ and cli/ is read and checked against the table of
// edges below. A new folder must be given its place in the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each layer may include besides itself, from the bottom up. A family
// folder lib/adapters/<family> counts as the layer "family": it may use the
// adapter base, and only the registry reaches the families.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"include", {}},
    {"lib/windows", {}},
    {"lib/common", {"include", "lib/windows"}},
    {"lib/host", {"include", "lib/windows", "lib/common"}},
    {"sim", {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi"}},
    {"lib/scsi", {"include", "lib/common"}},
    {"lib/trace", {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi"}},
    {"lib/ports", {"include", "lib/windows", "lib/common", "lib/host"}},
    {"lib/adapters", {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/ports"}},
    {"family", {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/ports", "lib/adapters"}},
    {"lib/registry",
     {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/ports", "lib/adapters", "family"}},
    {"lib/capability", {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/ports", "lib/adapters"}},
    {"lib/volumes", {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/ports", "lib/adapters"}},
    {"lib/inventory",
     {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/ports", "lib/adapters", "lib/registry",
      "lib/capability", "lib/volumes"}},
    {"lib/commands",
     {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/ports", "lib/adapters", "lib/registry",
      "lib/capability", "lib/volumes", "lib/inventory"}},
    {"lib/api",
     {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/trace", "lib/ports", "lib/adapters",
      "family", "lib/registry", "lib/capability", "lib/volumes", "lib/inventory", "lib/commands"}},
    {"tool", {"include"}},
    {"cli",
     {"include", "lib/windows", "lib/common", "lib/host", "lib/scsi", "lib/trace", "lib/ports", "lib/adapters",
      "family", "lib/registry", "lib/capability", "lib/volumes", "lib/inventory", "lib/commands", "lib/api", "tool"}},
};

// Cuts at each '/' and keeps the last piece too: "lib/host/Up.h" gives three parts, a name without
// a slash gives one. Even an empty path yields one empty part, which is why the callers read
// parts[0] without asking for the size.
std::vector<std::string> Split(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// The layer of a source file, from its path below the source root.
std::string LayerOfFile(const std::string& path)
{
    const std::vector<std::string> parts = Split(path);
    // Outside lib the top folder alone is the layer, however deep the file lies.
    if (parts[0] != "lib") return parts[0];
    // Four parts or more put the file inside a family folder: lib/adapters/ami/Own.cpp is
    // "family", while lib/adapters/Adapter.h has three parts and stays "lib/adapters".
    if (parts.size() > 3 && parts[1] == "adapters") return "family";
    return "lib/" + parts[1];
}

// The layer an include names: the public header by its bare name, the
// simulated machine, the tool and the command line by their folders, anything
// else from lib/.
std::string LayerOfInclude(const std::string& name)
{
    const std::vector<std::string> parts = Split(name);
    // "?" stands in no set of the table, so a bare name other than the public header is refused,
    // even if it names a file of the same folder.
    if (parts.size() == 1) return name == "veldrane.h" ? "include" : "?";
    if (parts[0] == "sim" || parts[0] == "tool" || parts[0] == "cli") return parts[0];
    // Include names leave out "lib/", so the count is one lower than in LayerOfFile:
    // adapters/generic/GenericAdapter.h has three parts and is a family, adapters/Adapter.h has
    // two and is the adapter base.
    if (parts.size() > 2 && parts[0] == "adapters") return "family";
    return "lib/" + parts[0];
}

// The family folder of a path, empty outside the families.
std::string FamilyOf(const std::vector<std::string>& parts, size_t adaptersAt)
{
    // adaptersAt is 1 for a file path, which begins with lib, and 0 for an include name.
    // lib/adapters/ami/Own.cpp and adapters/ami/AmiAdapter.h both give "ami", so the two sides can
    // be compared.
    return parts.size() > adaptersAt + 2 && parts[adaptersAt] == "adapters" ? parts[adaptersAt + 1] : "";
}

// One refused include: the file relative to the source root, the quoted name as written, and the
// reason shown in the failure message.
struct Edge {
    std::string file;
    std::string include;
    std::string why;
};

// Gives one entry per refused include, in the order the directory walk meets the files. That order
// is unspecified, so a caller must not rely on it.
std::vector<Edge> ForbiddenEdges(const fs::path& root)
{
    std::vector<Edge> found;
    for (const char* top : {"include", "lib", "sim", "tool", "cli"}) {
        // The directory iterator throws on a missing folder, and the small tree of the second test
        // has no include/.
        if (!fs::exists(root / top)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            // Forward slashes on any platform, because Split cuts at nothing else.
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string from = LayerOfFile(file);
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string prefix = "#include \"";
                // The directive must begin in the first column. Includes in angle brackets drop
                // out here.
                if (line.compare(0, prefix.size(), prefix) != 0) continue;
                const size_t end = line.find('"', prefix.size());
                if (end == std::string::npos) continue;
                const std::string name = line.substr(prefix.size(), end - prefix.size());
                const std::string to = LayerOfInclude(name);
                auto allowed = kAllowed.find(from);
                // Asked before the layers are compared, so a folder without a place in the table
                // is reported even when it includes its own files.
                if (allowed == kAllowed.end()) {
                    found.push_back({file, name, "layer " + from + " has no place in the table"});
                } else if (to == from) {
                    // The families share one layer name, so equal layers are not enough: ami
                    // including generic has "family" on both sides and is told apart only by the
                    // folder.
                    if (from == "family" && FamilyOf(Split(file), 1) != FamilyOf(Split(name), 0)) {
                        found.push_back({file, name, "one family reaches into another"});
                    }
                } else if (allowed->second.count(to) == 0) {
                    found.push_back({file, name, from + " may not include " + to});
                }
            }
        }
    }
    return found;
}

TEST(Layers, EveryIncludePointsDown)
{
    const std::vector<Edge> found = ForbiddenEdges(VELDRANE_SOURCE_DIR);
    // ADD_FAILURE does not stop the test, so one run lists all the refused edges.
    for (const Edge& edge : found) ADD_FAILURE() << edge.file << " includes \"" << edge.include << "\": " << edge.why;
    EXPECT_TRUE(found.empty());
}

// The check itself: a tree with one edge of each kind that must be refused.
TEST(Layers, UpwardSidewaysAndUnknownEdgesAreFound)
{
    const fs::path root = fs::path(::testing::TempDir()) / "layer-check-tree";
    // A tree left by an interrupted run would add edges of its own.
    fs::remove_all(root);
    const std::map<std::string, std::string> files = {
        {"lib/host/Up.h", "#include \"inventory/DeviceList.h\"\n"},
        {"lib/ports/Sim.cpp", "#include \"sim/Machine.h\"\n"},
        {"lib/adapters/ami/Side.cpp", "#include \"adapters/generic/GenericAdapter.h\"\n"},
        {"lib/adapters/ami/Own.cpp", "#include \"adapters/ami/AmiAdapter.h\"\n#include \"adapters/Adapter.h\"\n"},
        {"lib/newfolder/New.cpp", "#include \"common/Bytes.h\"\n"},
        {"tool/Main.cpp", "#include \"veldrane.h\"\n#include \"api/Library.h\"\n"},
        {"tool/Up.cpp", "#include \"cli/Cli.h\"\n"},
        {"cli/Fine.cpp", "#include \"api/Library.h\"\n#include \"tool/Catalog.h\"\n"},
        {"sim/Fine.cpp", "#include \"host/Host.h\"\n#include <vector>\n"},
    };
    for (const auto& [path, text] : files) {
        fs::create_directories((root / path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // ForbiddenEdges reads it.
        std::ofstream(root / path) << text;
    }
    std::set<std::string> refused;
    // Collected in a set, so the order of the walk does not matter to the comparison.
    for (const Edge& edge : ForbiddenEdges(root)) refused.insert(edge.file + " " + edge.include);
    fs::remove_all(root);
    // Compared as a whole, so a permitted edge that gets refused fails too: the includes of
    // Own.cpp and both Fine.cpp files, and veldrane.h in tool/Main.cpp, must be absent.
    EXPECT_EQ(refused, (std::set<std::string>{
                           "lib/host/Up.h inventory/DeviceList.h",
                           "lib/ports/Sim.cpp sim/Machine.h",
                           "lib/adapters/ami/Side.cpp adapters/generic/GenericAdapter.h",
                           "lib/newfolder/New.cpp common/Bytes.h",
                           "tool/Main.cpp api/Library.h",
                           "tool/Up.cpp cli/Cli.h",
                       }));
}

} // namespace
