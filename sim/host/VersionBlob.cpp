/*
 * Builds a byte block with a short header, filler, and the key and version as wide text.
 */
#include "sim/host/VersionBlob.h"

namespace veldrane::sim {

namespace {

void AppendWide(Bytes& bytes, std::string_view text) {
    for (char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

} // namespace

Bytes VersionBlob(std::string_view version) {
    Bytes blob = {'M', 'Z', 0x90, 0x00};
    blob.resize(64, 0xCC);
    AppendWide(blob, "FileVersion");
    blob.push_back(0);
    blob.push_back(0);
    AppendWide(blob, version);
    // Filler after the version keeps its zero unit from being the end of the block.
    blob.resize(blob.size() + 32, 0xCC);
    return blob;
}

} // namespace veldrane::sim
