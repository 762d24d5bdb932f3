// The firmware catalog: which disk models take which firmware image. A text
// file of comma-separated records, read from the working directory in two
// passes (count, then read) over the text scanner.
#pragma once

#include "tool/ConsoleWriter.h"
#include "tool/TextScanner.h"
#include "veldrane.h"

#include <cstdint>
#include <memory>

namespace ombrelix {

constexpr const char* kCatalogFileName = "CATALOG.DAT";

// One record, zero-filled, every text zero-terminated. A field longer than its
// slot is cut to the slot.
struct CatalogEntry {
    char vendor[8];
    char product[40];
    char currentRevision[8];
    char newRevision[8];
    char imageFile[40];
};

// The five fields of a record line as slices of the scanner's buffer; empty
// where the line does not reach them.
struct CatalogFields {
    LineSlice vendor;
    LineSlice product;
    LineSlice currentRevision;
    LineSlice newRevision;
    LineSlice imageFile;
};

// Results of ReadCatalogRecord.
constexpr StatusCode kRecordRead = 0;
constexpr StatusCode kRecordPassedOver = 99; // the line holds a "|"
constexpr StatusCode kNoMoreRecords = 38;    // an empty line or the end of the file
// A list (of catalog entries, adapters, devices) that cannot be allocated: the
// host's "not enough memory".
constexpr StatusCode kNoMemoryForList = 8;

// Reads lines up to the next one that begins with a decimal digit and takes
// its fields.
StatusCode ReadCatalogRecord(TextScanner& scanner, CatalogFields& fields);

// The catalog list, entries in file order; it lives until the process ends.
struct Catalog {
    std::unique_ptr<CatalogEntry[]> entries;
    std::uint32_t count = 0;
};

// Reads the catalog file at path into catalog. Returns 0, the host's error
// number of a failed open or read, 12 when the scanner's buffer cannot be had
// or 8 when the list cannot; reports nothing.
StatusCode LoadCatalogFile(const char* path, Catalog& catalog);

// Reads kCatalogFileName into catalog. Returns 0, the host's error number of a
// failed open, 12 when the scanner's buffer cannot be had or 8 when the list
// cannot; a failure is also reported on console.
StatusCode LoadCatalog(Catalog& catalog, ConsoleWriter& console);

} // namespace ombrelix
