// The printer's pages as PDF pages through cairo: each page is drawn when it ends, so the
// memory stays that of one page however long the print is.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/EscpReader.h"
#include "tools/PdfFont.h"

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

    // Takes the PDF's bytes piece by piece; false stops the writing with an error.
    using Write = std::function<bool(std::string_view bytes)>;
    PdfPages(PdfLayout layout, const MonoFonts& fonts, Write write);
    ~PdfPages() override;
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
    struct Placed {
        int line;
        PrintedChar c;
    };
    void drawPage(int lines);
    void drawText(bool boxes);
    void drawShapes();
    void startSurface();
    void checkStatus() const;

    PdfLayout layout_;
    const MonoFonts& fonts_;
    Write write_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::vector<Placed> page_;  // the characters of the page being printed
    bool pageHasInk_ = false;
    std::vector<int> pendingBlankPages_;  // their lengths, drawn when a printed page follows
    int pagesDrawn_ = 0;
    bool writeFailed_ = false;

    // Reused while drawing a page.
    std::vector<cairo_glyph_t> glyphs_;
    std::vector<cairo_text_cluster_t> clusters_;
    std::string utf8_;
};

}  // namespace kartolino::tools
