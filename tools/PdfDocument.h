// One PDF written through cairo as it is drawn: each page goes out when it ends, so the memory
// stays that of one page however long the document is.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>

namespace kartolino::tools {

class PdfDocument {
  public:
    // Takes the PDF's bytes piece by piece; false stops the writing with an error.
    using Write = std::function<bool(std::string_view bytes)>;
    PdfDocument(std::string title, Write write);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // A new page of that size in points; the context draws on it, from its top left corner.
    // Nothing is written before the first page.
    cairo_t* startPage(double width, double height);
    // Fails with std::runtime_error when cairo or the writing failed.
    void endPage();
    // Ends the document; the number of pages, 0 when none was started (nothing was written
    // then either). Fails as endPage does.
    int finish();

    int pages() const noexcept { return pages_; }

  private:
    void checkStatus() const;

    std::string title_;
    Write write_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int pages_ = 0;
    bool writeFailed_ = false;
};

}  // namespace kartolino::tools
