#include "tools/PdfPages.h"

#include <algorithm>
#include <stdexcept>

#include "tools/Translation.h"

namespace kartolino::tools {

namespace {

constexpr double textWidth = lineWidth * pointsPerUnit;  // 8 inches
constexpr double continuousWidth = 8.5 * pointsPerInch;
constexpr double sheetMargin = 0.25 * pointsPerInch;
// On continuous paper the text begins 0.3 inches from the left edge: a whole number of
// characters, so that the columns of the page are those of the paper (pdftotext -fixed 7.2
// gives them back exactly).
constexpr double continuousLeft = 3 * normalPitch * pointsPerUnit;

struct Sheet {
    double width, height;  // in points
    double left, top;      // where the text's top left corner lies
    double scale;
};

Sheet sheetOf(Paper paper, int lines) {
    const double textHeight = lines * lineHeight;
    if (paper == Paper::continuous) {
        return {continuousWidth, textHeight, continuousLeft, 0, 1};
    }
    const double width = paper == Paper::a4 ? 595.276 : 612;
    const double height = paper == Paper::a4 ? 841.89 : 792;
    const double scale = std::min(
        {1.0, (width - 2 * sheetMargin) / textWidth, (height - 2 * sheetMargin) / textHeight});
    return {width, height, (width - textWidth * scale) / 2, sheetMargin, scale};
}

}  // namespace

PdfPages::PdfPages(PdfLayout layout, const MonoFonts& fonts, Write write)
    : paper_(layout.paper), document_(std::move(layout.title), std::move(write)), text_(fonts) {}

void PdfPages::line(int lineOnPage, std::span<const PrintedChar> chars) {
    for (const PrintedChar& c : chars) {
        page_.push_back({lineOnPage, c});
        if (!isBlank(c.byte)) pageHasInk_ = true;
    }
}

void PdfPages::pageEnd(int lines) {
    if (static_cast<std::size_t>(document_.pages()) + pendingBlankPages_.size() >= mostPages) {
        throw std::runtime_error(
            formatted(_("the print has more than %d pages: no PDF written"), mostPages));
    }
    if (!pageHasInk_) {
        pendingBlankPages_.push_back(lines);
        page_.clear();
        return;
    }
    for (int blankLines : pendingBlankPages_) {
        Sheet sheet = sheetOf(paper_, blankLines);
        document_.startPage(sheet.width, sheet.height);
        document_.endPage();
    }
    pendingBlankPages_.clear();
    drawPage(lines);
    page_.clear();
    pageHasInk_ = false;
}

void PdfPages::drawPage(int lines) {
    Sheet sheet = sheetOf(paper_, lines);
    cairo_t* cr = document_.startPage(sheet.width, sheet.height);
    cairo_save(cr);
    cairo_translate(cr, sheet.left, sheet.top);
    cairo_scale(cr, sheet.scale, sheet.scale);
    text_.draw(cr, page_);
    cairo_restore(cr);
    document_.endPage();
}

int PdfPages::finish() {
    pendingBlankPages_.clear();
    return document_.finish();
}

}  // namespace kartolino::tools
