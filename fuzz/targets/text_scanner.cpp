// The tool's text scanner over a file of the input: every line it hands out,
// up to the end of the file.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScratchFile.h"
#include "tool/TextScanner.h"

#include <cstddef>

VELDRANE_FUZZ_TARGET(text_scanner)
{
    veldrane::fuzz::ScratchFile file("scanned.txt", data, size);
    ombrelix::TextScanner scanner;
    if (scanner.OpenFile("scanned.txt") != 0) return 0;
    // Each line takes at least one character of the file, so the file's size
    // bounds the lines; one more shows the end.
    for (std::size_t i = 0; i <= size; ++i) {
        const ombrelix::LineSlice line = scanner.ReadLine();
        if (line.length == 0) break;
        // Every character of the slice must be readable.
        unsigned sum = 0;
        for (std::size_t c = 0; c < line.length; ++c) sum += static_cast<unsigned char>(line.start[c]);
        static_cast<void>(sum);
    }
    return 0;
}
