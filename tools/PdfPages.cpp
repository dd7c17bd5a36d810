#include "tools/PdfPages.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "platform/Cp437.h"
#include "tools/BoxDrawing.h"

namespace kartolino::tools {

namespace {

constexpr double pointsPerInch = 72;
constexpr double pointsPerUnit = pointsPerInch / unitsPerInch;
constexpr double lineHeight = pointsPerInch / linesPerInch;  // 12 points
constexpr double textWidth = lineWidth * pointsPerUnit;      // 8 inches
constexpr double continuousWidth = 8.5 * pointsPerInch;
constexpr double sheetMargin = 0.25 * pointsPerInch;
// On continuous paper the text begins 0.3 inches from the left edge: a whole number of
// characters, so that the columns of the page are those of the paper (pdftotext -fixed 7.2
// gives them back exactly).
constexpr double continuousLeft = 3 * normalPitch * pointsPerUnit;
// From the top of a line to the baseline: the font's descenders end at the line's bottom.
constexpr double baseline = 9.2;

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

bool isBlank(std::uint8_t byte) noexcept {
    return byte == ' ' || byte == 0xFF;  // the blank and the no-break space
}

// Where a character is drawn, in 1/120 inch. A box character of normal pitch stands on the
// grid of whole characters: after condensed text a frame's border is a unit or two off it
// (17 condensed characters are 119 units, not 120), which paper hides but a screen shows as a
// notch in the frame.
int drawnX(const PrintedChar& c, bool isBox) noexcept {
    if (!isBox || c.condensed) return c.x;
    return (c.x + normalPitch / 2) / normalPitch * normalPitch;
}

StrokeSize strokeFor(bool bold) noexcept {
    return bold ? StrokeSize{1.25, 1.35, 0.3} : StrokeSize{0.8, 1.2, 0.3};
}

}  // namespace

PdfPages::PdfPages(PdfLayout layout, const MonoFonts& fonts, Write write)
    : layout_(std::move(layout)), fonts_(fonts), write_(std::move(write)) {}

PdfPages::~PdfPages() {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void PdfPages::line(int lineOnPage, std::span<const PrintedChar> chars) {
    for (const PrintedChar& c : chars) {
        page_.push_back({lineOnPage, c});
        if (!isBlank(c.byte)) pageHasInk_ = true;
    }
}

void PdfPages::pageEnd(int lines) {
    if (static_cast<std::size_t>(pagesDrawn_) + pendingBlankPages_.size() >= mostPages) {
        throw std::runtime_error("the print has more than " + std::to_string(mostPages) +
                                 " pages: no PDF written");
    }
    if (!pageHasInk_) {
        pendingBlankPages_.push_back(lines);
        page_.clear();
        return;
    }
    if (surface_ == nullptr) startSurface();
    for (int blankLines : pendingBlankPages_) {
        Sheet sheet = sheetOf(layout_.paper, blankLines);
        cairo_pdf_surface_set_size(surface_, sheet.width, sheet.height);
        cairo_show_page(cr_);
        ++pagesDrawn_;
    }
    pendingBlankPages_.clear();
    drawPage(lines);
    page_.clear();
    pageHasInk_ = false;
    checkStatus();
}

void PdfPages::startSurface() {
    auto writeThrough = [](void* closure, const unsigned char* data,
                           unsigned int length) -> cairo_status_t {
        auto* self = static_cast<PdfPages*>(closure);
        if (self->writeFailed_ ||
            !self->write_(std::string_view(reinterpret_cast<const char*>(data), length))) {
            self->writeFailed_ = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    };
    Sheet first = sheetOf(layout_.paper, 72);
    surface_ = cairo_pdf_surface_create_for_stream(writeThrough, this, first.width, first.height);
    cr_ = cairo_create(surface_);
    if (!layout_.title.empty())
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, layout_.title.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "kartolino-pdf");
    checkStatus();
}

void PdfPages::drawPage(int lines) {
    Sheet sheet = sheetOf(layout_.paper, lines);
    cairo_pdf_surface_set_size(surface_, sheet.width, sheet.height);
    cairo_save(cr_);
    cairo_translate(cr_, sheet.left, sheet.top);
    cairo_scale(cr_, sheet.scale, sheet.scale);
    // The box characters go into the text as well, so that the text layer holds the frames;
    // drawn in white under everything else, they show only as their shapes.
    drawText(true);
    drawText(false);
    drawShapes();
    cairo_restore(cr_);
    cairo_show_page(cr_);
    ++pagesDrawn_;
}

// The characters of the page as runs of text: either the box characters alone or all others.
// A run holds neighbouring characters of one line in one style, blanks between them included.
void PdfPages::drawText(bool boxes) {
    cairo_set_source_rgb(cr_, boxes ? 1 : 0, boxes ? 1 : 0, boxes ? 1 : 0);
    const double normalEm = normalPitch * pointsPerUnit / fonts_.advance();
    std::optional<PrintedChar> runStyle;
    int runLine = -1, nextX = 0;
    std::size_t keptGlyphs = 0, keptBytes = 0;  // the run without its trailing blanks

    auto flush = [&] {
        if (runStyle && keptGlyphs > 0) {
            glyphs_.resize(keptGlyphs);
            clusters_.resize(keptGlyphs);
            utf8_.resize(keptBytes);
            cairo_set_font_face(cr_, fonts_.face(runStyle->bold));
            cairo_matrix_t matrix;
            cairo_matrix_init_scale(&matrix, runStyle->width() * pointsPerUnit / fonts_.advance(),
                                    normalEm);
            cairo_set_font_matrix(cr_, &matrix);
            cairo_show_text_glyphs(cr_, utf8_.data(), static_cast<int>(utf8_.size()),
                                   glyphs_.data(), static_cast<int>(glyphs_.size()),
                                   clusters_.data(), static_cast<int>(clusters_.size()),
                                   cairo_text_cluster_flags_t{});
        }
        runStyle.reset();
        glyphs_.clear();
        clusters_.clear();
        utf8_.clear();
        keptGlyphs = keptBytes = 0;
    };

    for (const Placed& p : page_) {
        const bool blank = isBlank(p.c.byte);
        const bool isBox = cellShapeOf(p.c.byte).has_value();
        const bool continues = runStyle && p.line == runLine && p.c.x == nextX &&
                               p.c.bold == runStyle->bold && p.c.condensed == runStyle->condensed;
        if (blank) {
            if (!continues) continue;  // blanks only ever join a run
        } else if (isBox != boxes) {
            flush();
            continue;
        } else if (!continues) {
            flush();
            runStyle = p.c;
            runLine = p.line;
        }
        std::string_view glyph = cp437::glyphs[p.c.byte];
        glyphs_.push_back({fonts_.glyph(p.c.bold, p.c.byte), drawnX(p.c, isBox) * pointsPerUnit,
                           p.line * lineHeight + baseline});
        clusters_.push_back({static_cast<int>(glyph.size()), 1});
        utf8_ += glyph;
        if (!blank) {
            keptGlyphs = glyphs_.size();
            keptBytes = utf8_.size();
        }
        nextX = p.c.x + p.c.width();
    }
    flush();
}

// Rectangles that continue one another become one: a run of "═" one long stroke, a frame's
// "║" one stroke down all its lines. Fewer and longer shapes make the file smaller and faster
// to write, and leave no seam where cells meet.
std::vector<Rectangle> merged(std::vector<Rectangle> rectangles) {
    auto mergeAlong = [&](bool horizontal) {
        auto key = [horizontal](const Rectangle& r) {
            return horizontal ? std::tuple(r.top, r.bottom, r.left)
                              : std::tuple(r.left, r.right, r.top);
        };
        std::sort(rectangles.begin(), rectangles.end(),
                  [&](const Rectangle& a, const Rectangle& b) { return key(a) < key(b); });
        std::vector<Rectangle> out;
        for (const Rectangle& r : rectangles) {
            if (!out.empty()) {
                Rectangle& last = out.back();
                bool sameBand = horizontal ? last.top == r.top && last.bottom == r.bottom
                                           : last.left == r.left && last.right == r.right;
                if (sameBand && (horizontal ? r.left <= last.right : r.top <= last.bottom)) {
                    if (horizontal)
                        last.right = std::max(last.right, r.right);
                    else
                        last.bottom = std::max(last.bottom, r.bottom);
                    continue;
                }
            }
            out.push_back(r);
        }
        rectangles = std::move(out);
    };
    mergeAlong(true);
    mergeAlong(false);
    return rectangles;
}

// Box-drawing characters as filled rectangles in black, shades in their grey.
void PdfPages::drawShapes() {
    constexpr double shades[] = {0.25, 0.5, 0.75};
    std::vector<Rectangle> byColour[4];  // the three shades, then black
    for (const Placed& p : page_) {
        std::optional<CellShape> shape = cellShapeOf(p.c.byte);
        if (!shape) continue;
        std::size_t colour = 3;
        for (std::size_t i = 0; i < 3; ++i)
            if (shape->kind == ShapeKind::shade && shape->darkness == shades[i]) colour = i;
        const double left = drawnX(p.c, true) * pointsPerUnit, top = p.line * lineHeight;
        for (const Rectangle& r :
             rectanglesOf(*shape, p.c.width() * pointsPerUnit, lineHeight, strokeFor(p.c.bold))) {
            byColour[colour].push_back(
                {left + r.left, top + r.top, left + r.right, top + r.bottom});
        }
    }
    for (std::size_t colour = 0; colour < 4; ++colour) {
        if (byColour[colour].empty()) continue;
        for (const Rectangle& r : merged(std::move(byColour[colour])))
            cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        const double grey = colour == 3 ? 0 : 1 - shades[colour];
        cairo_set_source_rgb(cr_, grey, grey, grey);
        cairo_fill(cr_);
    }
}

void PdfPages::checkStatus() const {
    cairo_status_t status = surface_ ? cairo_surface_status(surface_) : CAIRO_STATUS_SUCCESS;
    if (status == CAIRO_STATUS_SUCCESS && cr_ != nullptr) status = cairo_status(cr_);
    if (writeFailed_) throw std::runtime_error("cannot write the PDF");
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(status));
    }
}

int PdfPages::finish() {
    pendingBlankPages_.clear();
    if (surface_ == nullptr) return 0;
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    checkStatus();
    return pagesDrawn_;
}

}  // namespace kartolino::tools
