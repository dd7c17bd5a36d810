// The whole conversion of kartolino-pdf: printer bytes from a descriptor to a PDF.
#pragma once

#include <cstdint>
#include <functional>

#include "tools/EscpReader.h"
#include "tools/PdfPages.h"

namespace kartolino::tools {

struct SpoolSummary {
    int pages = 0;  // 0: nothing was printed, and nothing was written
    std::uint64_t bytesRead = 0;
    std::uint64_t skippedSequences = 0;
};

// Reads `input` to its end. Fails with std::runtime_error when it cannot be read, when the font
// is missing or when the PDF cannot be written.
SpoolSummary spoolToPdf(int input, PageLengths lengths, const PdfLayout& layout,
                        const PdfPages::Write& write, const EscpReader::Warning& warn);

}  // namespace kartolino::tools
