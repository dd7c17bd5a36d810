// The printer's pages as PDF pages through cairo: each page is drawn when it ends, so the
// memory stays that of one page however long the print is.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tools/EscpReader.h"
#include "tools/PdfDocument.h"
#include "tools/PdfFont.h"
#include "tools/PrintedText.h"

namespace kartolino::tools {

// Continuous: 8.5 inches wide and as long as a page has lines (12 inches for 72). A4 and
// letter: the printer's page scaled down where needed to fit the sheet inside quarter-inch
// margins.
enum class Paper { continuous, a4, letter };

struct PdfLayout {
    Paper paper = Paper::continuous;
    std::string title;  // of the document
};

class PdfPages : public PageSink {
  public:
    // Pages of a print, blank ones included: a stream of form feeds is no print to keep.
    static constexpr int mostPages = 10'000;

    using Write = PdfDocument::Write;
    PdfPages(PdfLayout layout, const MonoFonts& fonts, Write write);
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    void line(int lineOnPage, std::span<const PrintedChar> chars) override;
    // Fails with std::runtime_error for the page after mostPages.
    void pageEnd(int lines) override;

    // Ends the document: blank pages after the last printed one are left out. Fails with
    // std::runtime_error when cairo or the writing failed. The number of pages written; 0
    // when nothing was printed at all (nothing was written then either).
    int finish();

  private:
    void drawPage(int lines);

    Paper paper_;
    PdfDocument document_;
    PrintedText text_;
    std::vector<PlacedChar> page_;  // the characters of the page being printed
    bool pageHasInk_ = false;
    std::vector<int> pendingBlankPages_;  // their lengths, drawn when a printed page follows
};

}  // namespace kartolino::tools
