// Steps of firmware downloads for the device tests: WRITE BUFFER command
// blocks, image chunks at running offsets or running buffer ids, and the
// revision a 36-byte INQUIRY reports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "sim/CommandSteps.h"

namespace veldrane::sim::testing {

inline const ByteVector kInquiry36 = {0x12, 0, 0, 0, 36, 0};

// WRITE BUFFER of mode, buffer id, offset and length.
inline ByteVector WriteBuffer(uint8_t mode, uint8_t bufferId, uint32_t offset, uint32_t length)
{
    return {0x3B,
            mode,
            bufferId,
            static_cast<uint8_t>(offset >> 16),
            static_cast<uint8_t>(offset >> 8),
            static_cast<uint8_t>(offset),
            static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length),
            0};
}

// The INQUIRY data of a disk "VENDOR" "PRODUCT" of a revision, 36 bytes.
inline ByteVector InquiryWith(const std::string& revision)
{
    ByteVector data = {0x00, 0x00, 0x02, 0x02, 31, 0, 0, 0};
    for (const std::string text : {"VENDOR  ", "PRODUCT         "}) data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), revision.begin(), revision.end());
    return data;
}

inline Step Revision(const char* what, uint64_t advance, const std::string& revision)
{
    return Step(what, advance, kInquiry36, {}, 36, 0, {}, InquiryWith(revision));
}

// How a download cuts its image: chunks of this many bytes in this mode, at
// running offsets, or at running buffer ids (0, 1, 2, ...) with offset 0.
struct Chunking {
    uint8_t mode;
    uint32_t bytes;
    bool byBufferId;
};

inline uint32_t ChunkCount(const ByteVector& image, const Chunking& how)
{
    return static_cast<uint32_t>((image.size() + how.bytes - 1) / how.bytes);
}

// The WRITE BUFFER of chunk index of image, expected to answer status and sense.
inline Step Chunk(const ByteVector& image, const Chunking& how, uint32_t index, uint8_t status = 0,
                  ByteVector sense = {})
{
    const uint32_t at = index * how.bytes;
    const uint32_t length = std::min<uint32_t>(how.bytes, static_cast<uint32_t>(image.size()) - at);
    const ByteVector cdb = how.byBufferId ? WriteBuffer(how.mode, static_cast<uint8_t>(index), 0, length)
                                          : WriteBuffer(how.mode, 0, at, length);
    const auto start = image.begin() + at;
    return Step("a chunk", 0, cdb, ByteVector(start, start + length), 0, status, std::move(sense));
}

} // namespace veldrane::sim::testing
