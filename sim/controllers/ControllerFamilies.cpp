#include "sim/controllers/ControllerFamilies.h"

#include <array>
#include <iterator>

namespace veldrane::sim {

namespace {

// A family without a model of its own yet: its object holds its name only.
void ReadFamilyOnly(const JsonNode& node, ControllerSpec&) { node.ExpectObject({"family"}); }

constexpr ControllerFamilyRow kFamilies[] = {
    {"scsi", ControllerFamily::Scsi, &ReadFamilyOnly, nullptr},
    {"ide", ControllerFamily::Ide, &ReadFamilyOnly, nullptr},
    {"fiber", ControllerFamily::Fiber, &ReadFamilyOnly, nullptr},
    {"ami", ControllerFamily::Ami, &ReadFamilyOnly, nullptr},
    {"mylex", ControllerFamily::Mylex, &ReadFamilyOnly, nullptr},
    {"idac", ControllerFamily::Idac, &ReadFamilyOnly, nullptr},
};

constexpr auto kFamilyNames = [] {
    std::array<const char*, std::size(kFamilies)> names{};
    for (size_t i = 0; i < names.size(); ++i) names[i] = kFamilies[i].name;
    return names;
}();

} // namespace

const ControllerFamilyRow& FamilyRow(ControllerFamily family)
{
    for (const ControllerFamilyRow& row : kFamilies) {
        if (row.family == family) return row;
    }
    return kFamilies[0];
}

ControllerSpec ReadController(const JsonNode& node)
{
    if (!node.IsObject()) node.ExpectObject({});
    ControllerSpec controller;
    controller.place = node.Place();
    const ControllerFamilyRow& row = kFamilies[node.Required("family").NameIndex(kFamilyNames)];
    controller.family = row.family;
    row.read(node, controller);
    return controller;
}

} // namespace veldrane::sim
