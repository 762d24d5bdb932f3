#include "host/answers/VersionResource.h"

#include <algorithm>
#include <iterator>

namespace veldrane {

namespace {

constexpr uint8_t kHead[] = {'M', 'Z', 0x90, 0x00};
constexpr size_t kHeadLength = 64;
constexpr size_t kTailLength = 32;
constexpr uint8_t kFiller = 0xCC;

void AppendWide(std::vector<uint8_t>& bytes, std::string_view text)
{
    for (char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

} // namespace

std::vector<uint8_t> VersionResource(std::string_view version)
{
    // The filler is laid first and the head copied over it: growing a vector
    // made from a short list leads GCC 12 to a false out-of-bounds warning.
    std::vector<uint8_t> blob(kHeadLength, kFiller);
    std::copy(std::begin(kHead), std::end(kHead), blob.begin());
    AppendWide(blob, "FileVersion");
    blob.push_back(0);
    blob.push_back(0);
    AppendWide(blob, version);
    blob.insert(blob.end(), kTailLength, kFiller);
    return blob;
}

} // namespace veldrane
