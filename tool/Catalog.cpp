/*
 * Turns the catalog text into a list of fixed-size entries. LoadCatalog reads the fixed file name
 * through LoadCatalogFile and adds the message on failure. The file is read twice, each time with
 * a scanner of its own: CountRecords finds the size of the list, ReadRecords allocates and fills
 * it. Both use ReadCatalogRecord, so they agree on what a record is. The fields it gives are
 * slices of the scanner's buffer and have to be copied by StoreEntry before the next line is read.
 */
#include "tool/Catalog.h"

#include "tool/Text.h"

#include <cstring>
#include <new>
#include <utility>

namespace ombrelix {

namespace {

// Field numbers of the five fields taken from a record line.
constexpr int kVendorField = 2;
// Numbers count from 0, so the product is the fourth field of the line.
constexpr int kProductField = 3;
constexpr int kCurrentRevisionField = 5;
constexpr int kNewRevisionField = 6;
constexpr int kImageFileField = 10;

// Keeps the field if its number is one of the five; the others are dropped.
void TakeField(CatalogFields& fields, int number, LineSlice text)
{
    switch (number) {
    case kVendorField:
        fields.vendor = text;
        break;
    case kProductField:
        fields.product = text;
        break;
    case kCurrentRevisionField:
        fields.currentRevision = text;
        break;
    case kNewRevisionField:
        fields.newRevision = text;
        break;
    case kImageFileField:
        fields.imageFile = text;
        break;
    default:
        break;
    }
}

// A revision shorter than 4 characters is taken from the end of a product
// name longer than 4.
void FixUpRevision(CatalogFields& fields)
{
    constexpr std::size_t kRevisionLength = 4;
    // With product "DISK-AB12" and revision "1" the revision becomes "AB12"; the product keeps its
    // full text.
    if (fields.currentRevision.length >= kRevisionLength || fields.product.length <= kRevisionLength) return;
    fields.currentRevision = {fields.product.start + fields.product.length - kRevisionLength, kRevisionLength};
}

// The slot size is deduced from the array, so it follows a change of the entry's layout.
template <std::size_t N>
void CopyField(char (&slot)[N], LineSlice text)
{
    CopyToSlot(slot, text.start, text.length);
}

void StoreEntry(CatalogEntry& entry, const CatalogFields& fields)
{
    CopyField(entry.vendor, fields.vendor);
    CopyField(entry.product, fields.product);
    CopyField(entry.currentRevision, fields.currentRevision);
    CopyField(entry.newRevision, fields.newRevision);
    CopyField(entry.imageFile, fields.imageFile);
}

StatusCode CountRecords(const char* path, std::uint32_t& count)
{
    TextScanner scanner;
    const StatusCode status = scanner.OpenFile(path);
    if (status != 0) return status;
    CatalogFields fields;
    count = 0;
    for (;;) {
        const StatusCode result = ReadCatalogRecord(scanner, fields);
        if (result == kNoMoreRecords) break;
        // Lines passed over are neither counted nor the end of the loop, which keeps count equal
        // to what ReadRecords stores from an unchanged file.
        if (result == kRecordRead) ++count;
    }
    // A file that cannot be read is not an empty catalog.
    return scanner.ReadError();
}

StatusCode ReadRecords(const char* path, Catalog& catalog, std::uint32_t count)
{
    TextScanner scanner;
    const StatusCode status = scanner.OpenFile(path);
    if (status != 0) return status;
    std::unique_ptr<CatalogEntry[]> entries;
    // A catalog without records is a success with a null list and a count of 0.
    if (count > 0) {
        entries.reset(new (std::nothrow) CatalogEntry[count]());
        if (!entries) return kNoMemoryForList;
    }
    // The file may have changed since it was counted: no more than count
    // entries are stored, and only those stored are counted.
    std::uint32_t stored = 0;
    CatalogFields fields;
    while (stored < count) {
        const StatusCode result = ReadCatalogRecord(scanner, fields);
        if (result == kNoMoreRecords) break;
        if (result == kRecordRead) StoreEntry(entries[stored++], fields);
    }
    // The catalog is replaced only here; after any earlier return it still holds what it had.
    catalog.entries = std::move(entries);
    catalog.count = stored;
    return 0;
}

} // namespace

StatusCode ReadCatalogRecord(TextScanner& scanner, CatalogFields& fields)
{
    LineSlice line;
    do {
        line = scanner.ReadLine();
        // An empty line ends the catalog even when more records follow it.
        if (line.length == 0) return kNoMoreRecords;
    } while (!IsDigit(line.start[0]));

    // Clears what the previous record left, since a short line does not reach all five fields.
    fields = CatalogFields{};
    int number = 0;
    LineSlice field{line.start, 0};
    for (std::size_t i = 0; i < line.length; ++i) {
        const char c = line.start[i];
        if (c == ',') {
            // A field is taken when its comma arrives. In "7, x, ACME, DISK9" field 2 becomes
            // "ACME", while "DISK9" has no comma after it and is not taken.
            TakeField(fields, number, field);
            ++number;
            field = {line.start + i + 1, 0};
        } else if (c == ' ' && field.length == 0) {
            // Leading spaces move the start along; once the field has a character, further spaces
            // belong to it, trailing ones included.
            field.start = line.start + i + 1;
        } else if (c == '|') {
            // Fields before the bar may be filled already, so callers use them only after
            // kRecordRead.
            return kRecordPassedOver;
        } else {
            ++field.length;
        }
    }
    FixUpRevision(fields);
    return kRecordRead;
}

StatusCode LoadCatalogFile(const char* path, Catalog& catalog)
{
    std::uint32_t count = 0;
    StatusCode status = CountRecords(path, count);
    if (status == 0) status = ReadRecords(path, catalog, count);
    return status;
}

StatusCode LoadCatalog(Catalog& catalog, ConsoleWriter& console)
{
    const StatusCode status = LoadCatalogFile(kCatalogFileName, catalog);
    if (status != 0) console.WriteFormatted("error: %d  reading <%s>\n", static_cast<int>(status), kCatalogFileName);
    return status;
}

} // namespace ombrelix
