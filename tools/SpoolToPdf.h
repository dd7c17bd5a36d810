// The whole conversion of kartolino-pdf: printer bytes from a descriptor to a PDF, as the pages
// of continuous paper or as labels on sheets of labels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/EscpReader.h"
#include "tools/LabelSheets.h"
#include "tools/PdfPages.h"
#include "tools/SheetPages.h"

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

struct SheetSummary {
    int sheets = 0;  // 0: nothing was written
    std::uint64_t labels = 0;
    std::uint64_t bytesRead = 0;
    bool cutOff = false;  // the input ended inside a label, which was left out
};

// Reads the label run from `input` to its end (-1: there is no input) and lays its labels onto
// the sheet. Fails with NotALabelRun for bytes that are not a label run (before anything is
// written when the first label is none), otherwise as spoolToPdf.
SheetSummary spoolToSheets(int input, const LabelSheet& sheet, const SheetOptions& options,
                           const std::string& title, const PdfDocument::Write& write,
                           const SheetPages::Scaled& scaled);

}  // namespace kartolino::tools
